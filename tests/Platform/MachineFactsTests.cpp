/*
 * Checks what is read about a computer from a tree of Linux system files, first from files written
 * into a scratch folder and then from the running system. The root handed to the reader makes the
 * first results independent of the machine the tests run on. Whole values are compared, so a fact
 * left out of the expected value has to stay at its default.
 */
#include "Platform/MachineFacts.hpp"

#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(MachineFacts, ReadsTheSystemFilesUnderARoot) {
    testing::ScratchFolder root;
    root.write("sys/class/dmi/id/product_name", "  Box 9000\n");
    // Two processors with different model names: the first one found is the answer.
    root.write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: Acme\nmodel name\t: Acme Chip @ 3 GHz\n\n"
                               "processor\t: 1\nmodel name\t: Other\n");
    root.write("etc/os-release", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian \\\"GNU\\\"/Linux 12\"\nID=debian\n");
    root.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");

    EXPECT_EQ(MachineFacts::read(root.path()), (MachineFacts{.productName = "Box 9000",
                                                             .cpuModel = "Acme Chip @ 3 GHz",
                                                             .osPrettyName = "Debian \"GNU\"/Linux 12",
                                                             .kernelRelease = "6.1.0-18-amd64"}));
}

TEST(MachineFacts, MissingOrEmptyFilesAreUnknownAndOsReleaseFallsBack) {
    testing::ScratchFolder root;
    // A file holding nothing but blanks counts as unknown, so productName stays unset.
    root.write("sys/class/dmi/id/product_name", " \n");
    root.write("proc/cpuinfo", "processor\t: 0\n");
    // With no etc/os-release under this root the copy in usr/lib is read, here with single quotes.
    root.write("usr/lib/os-release", "PRETTY_NAME='Fallback OS'\n");
    EXPECT_EQ(MachineFacts::read(root.path()), (MachineFacts{.osPrettyName = "Fallback OS"}));

    // The running system always knows its memory and kernel.
    const MachineFacts here = MachineFacts::read();
    EXPECT_TRUE(here.memoryBytes && *here.memoryBytes > 0);
    EXPECT_TRUE(here.kernelRelease);
}

} // namespace
} // namespace tessary
