#include "Shell/AppNotices.hpp"
#include "Shell/FeedbackDraft.hpp"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(AppNotices, LegalTextLinesInOrderEndingWithTheParagraph) {
    const std::string text = AppNotices::legalNoticesText("Tessary 1.2", "Copyright line");
    const std::string expected =
        "Tessary 1.2\nCopyright line\n\nDATA SOURCES\n\nTMDB (The Movie Database)\n"
        "This product uses the TMDB API but is not endorsed or certified by TMDB.\nhttps://www.themoviedb.org\n\n"
        "SkipDB\nIntro, recap and credits timings from SkipDB, made available under the Open Database Licence "
        "(ODbL) 1.0.\nhttps://skipdb.app \u00B7 https://opendatacommons.org/licenses/odbl/1-0/\n\n"
        "WHAT LEAVES THIS COMPUTER\n\n" +
        AppNotices::whatLeavesThisComputer();
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(text.ends_with("never the video files themselves."));
    // The text has to stay one paragraph, because the notices append it whole as their closing
    // block. The next check keeps the lower-case word "update" out of it.
    EXPECT_EQ(AppNotices::whatLeavesThisComputer().find('\n'), std::string::npos);
    EXPECT_EQ(AppNotices::whatLeavesThisComputer().find("update"), std::string::npos);

    // Software entries follow the closing paragraph under their own heading. A licence text is
    // kept as given: the first ends in a newline and two more separate the entries, so three
    // newlines stand before "Library".
    const std::string withSoftware = AppNotices::legalNoticesText(
        "Tessary", "c",
        {{.name = "Icons", .address = "https://icons.example", .licence = "L\n"},
         {.name = "Library", .address = "https://library.example", .licence = "M"}});
    EXPECT_EQ(withSoftware, AppNotices::legalNoticesText("Tessary", "c") +
                                "\n\nSOFTWARE\n\nIcons\nhttps://icons.example\n\nL\n"
                                "\n\nLibrary\nhttps://library.example\n\nM");
    // An empty list must give no heading at all, the same as leaving the argument out.
    EXPECT_EQ(AppNotices::legalNoticesText("Tessary", "c", {}), AppNotices::legalNoticesText("Tessary", "c"));
}

TEST(AppNotices, VersionLineAndAboutLines) {
    EXPECT_EQ(AppNotices::versionLine(std::nullopt), "Tessary");
    EXPECT_EQ(AppNotices::versionLine(""), "Tessary");
    EXPECT_EQ(AppNotices::versionLine("1.0 beta"), "Tessary 1.0 beta");
    EXPECT_EQ(AppNotices::aboutLines(), "Details and pictures from TMDB.\nIntro and credits timings from SkipDB.\n\n"
                                        "Sources and licences: Help \u203A Legal Notices");
}

TEST(FeedbackDraft, MemoryRoundsToWholeGigabytes) {
    constexpr std::uint64_t gib = 1ULL << 30;
    // Halves round up: 1.5 GiB gives "2 GB" and exactly half gives "1 GB", while one byte less
    // rounds to zero and gives no text. The largest value guards against overflow, since adding
    // half a GiB to it in 64 bits would wrap round to a tiny number; the right answer is 2^34, or
    // 17179869184.
    const std::vector<std::pair<std::optional<std::uint64_t>, std::optional<std::string>>> rows{
        {std::nullopt, std::nullopt}, {17179869184ULL, "16 GB"},       {gib + gib / 2, "2 GB"},
        {gib / 2 - 1, std::nullopt},  {gib / 2, "1 GB"},               {0, std::nullopt},
        {UINT64_MAX, "17179869184 GB"},
    };
    for (const auto& [bytes, text] : rows) {
        // A missing value and a real zero both print as 0 in a failure message.
        EXPECT_EQ(FeedbackDraft::memoryText(bytes), text) << (bytes ? *bytes : 0);
    }
}

TEST(FeedbackDraft, BodyLinesLeaveOutWhatIsUnknown) {
    // With only the system known, the app line falls back to the bare name and the hardware line
    // is left out entirely.
    FeedbackEnvironment environment{.osVersion = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0"};
    EXPECT_EQ(FeedbackDraft::body(environment),
              "\n\n--\nAbout this computer (you can delete this):\nTessary\nDebian GNU/Linux 12 (bookworm), Linux 6.1.0");

    // A version of only spaces counts as missing, yet the build number still appears in brackets.
    environment.appVersion = "  ";
    environment.appBuild = "42";
    EXPECT_EQ(FeedbackDraft::appVersionLine(environment), "Tessary (42)");
    environment.appVersion = "1.3";
    EXPECT_EQ(FeedbackDraft::appVersionLine(environment), "Tessary 1.3 (42)");

    environment.modelIdentifier = " ThinkPad X1 ";
    environment.memoryBytes = 17179869184ULL;
    EXPECT_EQ(FeedbackDraft::hardwareLine(environment), "ThinkPad X1, 16 GB");
    // The processor goes between model and memory, whatever order the fields were set in.
    environment.cpuBrand = "CPU+ 3";
    EXPECT_TRUE(FeedbackDraft::body(environment).ends_with("\nThinkPad X1, CPU+ 3, 16 GB"));
}

TEST(FeedbackDraft, MailtoAddressEscapesEveryReservedByte) {
    // The values hold characters that would change the link's meaning: a raw "&" would start a new
    // field, and "+" can be read as a space. They must arrive as %26 and %2B, and line breaks as
    // %0A.
    const FeedbackEnvironment environment{.appVersion = "1+2", .osVersion = "OS & more=x"};
    const std::string url = FeedbackDraft::mailtoURL(environment);
    EXPECT_EQ(url, "mailto:" + FeedbackDraft::recipient() +
                       "?subject=Tessary%20feedback&body=%0A%0A--%0AAbout%20this%20computer%20%28you%20can%20delete%20"
                       "this%29%3A%0ATessary%201%2B2%0AOS%20%26%20more%3Dx");
    EXPECT_EQ(FeedbackDraft::noMailAppMessage(),
              "Set up an email app as your default for email links, then try again. You can also write to " +
                  FeedbackDraft::recipient() + ".");
}

TEST(FeedbackEnvironment, MadeFromTheMachineFacts) {
    const MachineFacts facts{.productName = "Box",
                             .cpuModel = "Chip",
                             .memoryBytes = 1ULL << 33,
                             .osPrettyName = "Debian 12",
                             .kernelRelease = "6.1.0"};
    // The version is trimmed, and an empty build must equal a build that was never set, as the
    // expected value leaves it out.
    EXPECT_EQ(FeedbackEnvironment::current(facts, " 1.0\n", ""),
              (FeedbackEnvironment{.appVersion = "1.0",
                                   .osVersion = "Debian 12, Linux 6.1.0",
                                   .modelIdentifier = "Box",
                                   .cpuBrand = "Chip",
                                   .memoryBytes = 1ULL << 33}));
    // With one half of the system text missing, the other stands alone without the joining comma;
    // with neither, the text is empty.
    EXPECT_EQ(FeedbackEnvironment::current({.kernelRelease = "6.1.0"}, std::nullopt, std::nullopt).osVersion,
              "Linux 6.1.0");
    EXPECT_EQ(FeedbackEnvironment::current({}, std::nullopt, std::nullopt).osVersion, "");
}

} // namespace
} // namespace tessary
