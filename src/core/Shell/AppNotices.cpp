/*
 * Holds the fixed credit texts and assembles the legal notices from them. The fixed texts are
 * built on first call and returned by reference, valid for the rest of the run. The shorter
 * legalNoticesText reuses the attribution and the privacy paragraph, so their wording exists once,
 * and the longer one appends the software section to its result.
 */
#include "Shell/AppNotices.hpp"

namespace tessary::AppNotices {

const std::string& tmdbAttributionNotice() {
    static const std::string text = "This product uses the TMDB API but is not endorsed or certified by TMDB.";
    return text;
}

const std::string& aboutLines() {
    static const std::string text = "Details and pictures from TMDB.\n"
                                    "Intro and credits timings from SkipDB.\n"
                                    "\n"
                                    "Sources and licences: Help \u203A Legal Notices";
    return text;
}

const std::string& whatLeavesThisComputer() {
    // The program has no updater of its own (the system's packages update it), so
    // nothing is said of one.
    static const std::string text =
        "To look things up, Tessary sends film and programme names, years, season and episode numbers, IDs, "
        "your chosen language and file lengths to TMDB and SkipDB. When you ask it to find Plex servers, it "
        "looks on your local network. To the Plex servers you set up, it sends pictures, synopses, match IDs, "
        "and scan and refresh requests. If an existing NFO gives a web address for an actor's photo, the "
        "inspector fetches it to display it. It sends nothing else, and never the video files themselves.";
    return text;
}

// Inside this function versionLine is the parameter, which hides the function of that name; the
// caller passes the finished line.
std::string legalNoticesText(std::string_view versionLine, std::string_view copyrightLine) {
    std::string text;
    text += versionLine;
    text += '\n';
    text += copyrightLine;
    text += "\n\nDATA SOURCES\n\nTMDB (The Movie Database)\n";
    text += tmdbAttributionNotice();
    text += '\n';
    text += tmdbAddress;
    text += "\n\nSkipDB\n"
            "Intro, recap and credits timings from SkipDB, made available under the Open Database Licence "
            "(ODbL) 1.0.\n";
    text += skipDBAddress;
    text += " \u00B7 ";
    text += odblAddress;
    text += "\n\nWHAT LEAVES THIS COMPUTER\n\n";
    text += whatLeavesThisComputer();
    return text;
}

std::string legalNoticesText(std::string_view versionLine, std::string_view copyrightLine,
                             const std::vector<SoftwareNotice>& software) {
    // Two arguments pick the other overload, so this does not call itself.
    std::string text = legalNoticesText(versionLine, copyrightLine);
    if (!software.empty()) text += "\n\nSOFTWARE";
    for (const SoftwareNotice& notice : software) {
        // Each notice brings its own leading blank line, because the text before it ends without a
        // line feed.
        text += "\n\n" + notice.name + "\n" + notice.address + "\n\n" + notice.licence;
    }
    return text;
}

std::string versionLine(const std::optional<std::string>& version) {
    // An empty version is treated as absent, or the line would end in a stray space.
    if (!version || version->empty()) {
        return "Tessary";
    }
    return "Tessary " + *version;
}

} // namespace tessary::AppNotices
