/*
 * Builds the footer's texts and button states from one file, the save mode and the batch and Plex
 * flags. The save mode picks the label, explanation and menu index together, so they cannot
 * disagree. The media kind picks the wording of the Plex button.
 */
#include "presenters/inspector/InspectorFooterView.hpp"

#include "model/UnreadFile.hpp"

#include "Platform/Text.hpp"

namespace tessary {
namespace {

// The Plex line starts with a lower-case word; the footer shows it as a sentence.
std::string sentenceCase(const std::string& text) {
    auto characters = Text::characters(text);
    // front() below needs at least one character.
    if (characters.empty()) return text;
    // Only the first character changes; the rest is copied as it stands, so names later in the
    // line keep their capitals.
    std::string result = Text::uppercased(characters.front());
    for (std::size_t i = 1; i < characters.size(); ++i) result += characters[i];
    return result;
}

} // namespace

InspectorFooterView inspectorFooterView(const QueuedFileItem& item, SaveMode saveMode, bool isWritingBatch,
                                        bool canSendToPlex) {
    const bool inPlace = saveMode == SaveMode::inPlace;
    // Saving is off while this file is read or written, after a failed read, and during any batch,
    // even one that is not writing this file.
    InspectorFooterView view{
        .modeLabel = inPlace ? "Safe in-place update:" : "Save as a new copy:",
        .fileName = item.url.filename().string(),
        .explanation = inPlace
                           ? "Updates details and artwork in seconds \u00B7 recovery backup stored until verified"
                           : "Creates a copy with the new details beside the original \u00B7 original file is never "
                             "touched",
        .showsPlexButton = canSendToPlex,
        .plexSending = std::holds_alternative<PlexPictureStatus::Sending>(item.plexStatus.value),
        .saveModeIndex = inPlace ? 0 : 1,
        .saveEnabled = item.status != QueuedFileStatus::reading && item.status != QueuedFileStatus::writing &&
                       !failedToRead(item) && !isWritingBatch,
    };
    // Without a summary the line stays absent rather than empty.
    if (auto line = item.plexSummary()) view.plexLine = sentenceCase(*line);
    const MediaKind& kind = item.metadata.kind;
    if (kind.isFilm()) {
        view.plexHelp =
            "Refresh this film in Plex: its pictures and synopsis, and its match if Plex has the wrong film";
        view.plexAccessibleName = "Refresh film in Plex";
    } else if (kind.isEpisode()) {
        view.plexHelp = "Send this episode's background to Plex";
        view.plexAccessibleName = "Send background to Plex";
    } else {
        // Whatever is neither film nor episode lands here and is worded as an extra.
        view.plexHelp = "Send this extra's picture to Plex";
        view.plexAccessibleName = "Send picture to Plex";
    }
    return view;
}

} // namespace tessary
