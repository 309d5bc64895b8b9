// The one-line text of a queued file's Plex send.
#include "model/QueuedFileItem.hpp"

namespace tessary {

// Sorts the outcomes into four groups and joins them in a fixed order: servers reached, their
// notes, the first server without the file, the first failure. The order of the outcomes matters
// only inside a group.
std::optional<std::string> QueuedFileItem::plexSummary() const {
    const bool film = metadata.kind.isFilm();
    const std::string noun = film ? "film" : metadata.kind.isEpisode() ? "background" : "picture";
    const std::string verb = film ? "refreshed in" : "sent to";
    if (std::holds_alternative<PlexPictureStatus::None>(plexStatus.value)) {
        return std::nullopt;
    }
    if (std::holds_alternative<PlexPictureStatus::Sending>(plexStatus.value)) {
        return film ? "refreshing the film in Plex\u2026" : "sending the " + noun + " to Plex\u2026";
    }
    // The returns above leave Done as the only alternative, which std::get needs in order not to
    // throw.
    const auto& outcomes = std::get<PlexPictureStatus::Done>(plexStatus.value).outcomes;
    if (outcomes.empty()) {
        return std::nullopt;
    }
    // A sole outcome is told as "Plex"; with several, the server names tell them apart.
    const bool single = outcomes.size() == 1;
    std::vector<std::string> sentTo;
    std::vector<std::string> notes;
    std::optional<std::string> notInPlex;
    std::optional<std::string> failure;
    for (const auto& outcome : outcomes) {
        if (const auto* sent = std::get_if<PlexSendOutcome::Sent>(&outcome.value)) {
            sentTo.push_back(sent->server);
            if (sent->note) {
                notes.push_back(single ? *sent->note : sent->server + ": " + *sent->note);
            }
        } else if (const auto* missing = std::get_if<PlexSendOutcome::NotInPlex>(&outcome.value)) {
            // Only the first of each: one line has no room for more.
            if (!notInPlex) {
                notInPlex = single ? "not in Plex yet (" + missing->reason + ")"
                                   : "not in " + missing->server + " yet (" + missing->reason + ")";
            }
        } else if (const auto* failed = std::get_if<PlexSendOutcome::Failed>(&outcome.value)) {
            if (!failure) {
                failure = single ? "Plex: " + failed->message : failed->server + ": " + failed->message;
            }
        }
    }
    std::vector<std::string> parts;
    // All servers reached share one part. An episode sent to A and B, with C failing on "timeout",
    // gives "background sent to A and B · C: timeout".
    if (!sentTo.empty()) {
        parts.push_back(noun + " " + verb + " " + (single ? std::string("Plex") : list(sentTo)));
    }
    parts.insert(parts.end(), notes.begin(), notes.end());
    if (notInPlex) {
        parts.push_back(*notInPlex);
    }
    if (failure) {
        parts.push_back(*failure);
    }
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : " \u00B7 ") + part;
    }
    return text;
}

std::string QueuedFileItem::list(const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    std::string text = names.front();
    // Stops before the last name, which is joined with "and" below. For A, B and C only B gets a
    // comma; for one or two names the loop does not run.
    for (std::size_t index = 1; index + 1 < names.size(); ++index) {
        text += ", " + names[index];
    }
    if (names.size() > 1) {
        text += " and " + names.back();
    }
    return text;
}

} // namespace tessary
