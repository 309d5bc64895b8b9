/*
 * Checks looking up and starting the default handler for a URI scheme against a desktop made of
 * scratch files. The parent test writes the files, then a death-test child points the XDG folders
 * at them, calls DefaultApplications and reports through its exit code. For the started handler,
 * the parent then waits for a file that the handler script writes.
 */
#include "Platform/DefaultApplications.hpp"

#include "support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tessary {
namespace {

// GIO reads the XDG folders once per process, so each case runs in a child of its
// own with the folders pointed at a scratch desktop.
void useDesktop(const testing::ScratchFolder& home) {
    setenv("HOME", home.path().c_str(), 1);
    // The temporary path lives until the end of the statement, which is enough because setenv
    // copies the string.
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "system-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home / "system-config").c_str(), 1);
    // With a current desktop named, a desktop-specific mimeapps.list could also be consulted, and
    // the result would depend on where the tests run.
    unsetenv("XDG_CURRENT_DESKTOP");
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DefaultApplications, NoHandlerSetUp) {
    testing::ScratchFolder home;
    home.folder("data/applications");
    // The child leaves through _Exit, which runs no destructors, so its copy of home does not act
    // on the folder the parent still owns.
    EXPECT_EXIT(
        {
            useDesktop(home);
            const bool none = !DefaultApplications::hasHandler("mailto") &&
                              !DefaultApplications::open("mailto", "mailto:a@example.com");
            std::_Exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DefaultApplications, StartsTheDefaultHandlerWithTheAddress) {
    testing::ScratchFolder home;
    const auto record = home / "record.txt";
    // The script writes to a .part file and renames it, so record.txt appears with its full
    // content and the polling loop below cannot read it half written.
    const auto handler = home.write("fake-mail.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() + ".part\" && mv \"" +
                                                        record.string() + ".part\" \"" + record.string() + "\"\n");
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    home.write("data/applications/fake-mail.desktop", "[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=" +
                                                          handler.string() +
                                                          " %u\nMimeType=x-scheme-handler/mailto;\n");
    home.write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n");
    // The escapes %20 and %2B must reach the script unchanged; decoding or re-encoding them on the
    // way would fail the final comparison.
    const std::string address = "mailto:a@example.com?subject=Hi%20there&body=1%2B1";

    EXPECT_EXIT(
        {
            useDesktop(home);
            const bool ok = DefaultApplications::hasHandler("mailto") && DefaultApplications::open("mailto", address);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The handler runs on its own; only a test that would otherwise hang waits a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Should the handler never run, the loop ends at the deadline and readText gives an empty
    // string, which fails the comparison.
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readText(record), address);
}

} // namespace
} // namespace tessary
