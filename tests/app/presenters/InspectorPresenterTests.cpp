/*
 * Checks what the inspector's presenters derive from a queued file: which cards show and in what
 * order, and the words, colours and enabled states of the header, banners, write summary and
 * footer. Most tests build an item with fileOf, add the fields under test, sometimes a parsed
 * file, and compare the returned view with literal text. Tables of cases hold the combinations of
 * kind, status and flags. The write summary tests start from a write preview and not from an item,
 * and change that preview step by step, so the order of those changes matters.
 */
#include "presenters/editors/DetailsCardState.hpp"
#include "presenters/editors/SharedTextCards.hpp"
#include "presenters/inspector/InspectorBanners.hpp"
#include "presenters/inspector/InspectorCardOrder.hpp"
#include "presenters/inspector/InspectorFooterView.hpp"
#include "presenters/inspector/MatchBannerView.hpp"
#include "presenters/inspector/WriteSummaryView.hpp"
#include "presenters/media/ArtworkCard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

using enum InspectorCardID;

// The item has no parsed file, even when its status is ready or failed. Tests that depend on the
// file having been read must set parsedMKV themselves.
QueuedFileItem fileOf(MediaKind kind, QueuedFileStatus status = QueuedFileStatus::ready) {
    QueuedFileItem item;
    item.url = "/videos/Heat (1995)/Heat (1995).mkv";
    item.status = status;
    item.metadata.kind = std::move(kind);
    return item;
}

// Tracks are default-made because the tests need just their number. The default duration of 5400
// seconds is the "1 h 30 min" expected in the header subtitle.
MatroskaFile parsed(std::uint64_t size, std::size_t tracks, std::int64_t chapters, std::optional<std::string> title,
                    std::optional<double> duration = 5400) {
    MatroskaFile file;
    file.fileSize = size;
    file.tracks.resize(tracks);
    file.chapters.count = chapters;
    SegmentInfoSummary info;
    info.title = std::move(title);
    info.durationSeconds = duration;
    file.info = info;
    return file;
}

// Joins the card names with single spaces, so a whole order is compared as one string and a
// failure prints both orders in full.
std::string names(const std::vector<InspectorCardID>& cards) {
    std::string text;
    for (auto card : cards) text += std::string(text.empty() ? "" : " ") + std::string(cardName(card));
    return text;
}

TEST(InspectorCardOrder, FollowsStatusKindAndSkipPreference) {
    const auto film = MediaKind::film();
    const auto edition = MediaKind::film("Director's Cut");
    const auto cut = MediaKind::tvAlternateCut("Director's Cut");
    const auto extra = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    struct Case {
        std::string name;
        QueuedFileItem item;
        bool skip;
        std::string expected;
    };
    QueuedFileItem episodeWithSeries = fileOf(MediaKind::episode());
    // An empty collection is enough to bring in the seriesAndSeason card; its contents are not
    // looked at here.
    episodeWithSeries.metadata.collection = CollectionMetadata{};
    QueuedFileItem parsedFilm = fileOf(film, QueuedFileStatus::failed);
    // The chapters card appears for a parsed file even though its chapter count is 0, so it
    // depends on the parse and not on the count.
    parsedFilm.parsedMKV = parsed(1, 1, 0, std::nullopt);
    QueuedFileItem editedWhileSaved = fileOf(film);
    // The status stays ready, yet the finished card is expected: the flag alone keeps the result
    // of the save in view.
    editedWhileSaved.editsMissedSave = true;
    // The skip flag adds skipMarkers for films, editions and episodes, but not for an extra or an
    // alternative version. The three status cards, writing, finished and error, take the same
    // place right after match, and a file being read gets the header and the reading card alone.
    const std::vector<Case> cases{
        {"reading", fileOf(film, QueuedFileStatus::reading), true, "header reading"},
        {"ready film", fileOf(film), true,
         "header match details synopsis castAndCrew artwork skipMarkers whatWillBeWritten"},
        {"skip off", fileOf(film), false, "header match details synopsis castAndCrew artwork whatWillBeWritten"},
        {"writing", fileOf(film, QueuedFileStatus::writing), false,
         "header match writing details synopsis castAndCrew artwork whatWillBeWritten"},
        {"finished", fileOf(film, QueuedFileStatus::finished), false,
         "header match finished details synopsis castAndCrew artwork whatWillBeWritten"},
        {"saved while edited", editedWhileSaved, false,
         "header match finished details synopsis castAndCrew artwork whatWillBeWritten"},
        {"failed and parsed", parsedFilm, false,
         "header match error details synopsis castAndCrew artwork chapters whatWillBeWritten"},
        {"extra", fileOf(extra), true, "header match extraInfo details synopsis artwork whatWillBeWritten"},
        {"alternative version", fileOf(cut), true,
         "header match extraInfo details synopsis castAndCrew artwork whatWillBeWritten"},
        {"film with edition", fileOf(edition), true,
         "header match details synopsis castAndCrew artwork skipMarkers whatWillBeWritten"},
        {"episode without series", fileOf(MediaKind::episode()), true,
         "header match details synopsis castAndCrew artwork skipMarkers whatWillBeWritten"},
        {"episode with series", episodeWithSeries, true,
         "header match details synopsis seriesAndSeason castAndCrew artwork skipMarkers whatWillBeWritten"},
    };
    for (const auto& c : cases) EXPECT_EQ(names(inspectorCardOrder(c.item, c.skip)), c.expected) << c.name;
}

TEST(InspectorHeader, SubtitleListsWhatWasReadInOrder) {
    QueuedFileItem item = fileOf(MediaKind::film());
    EXPECT_EQ(headerSubtitle(item), "Video and audio stay untouched") << "unparsed";

    // Sizes use decimal units, so 1,234,567,890 bytes read as 1.23 GB. The empty title adds no
    // part, and a count of 1 takes the singular "chapter".
    item.parsedMKV = parsed(1'234'567'890, 4, 1, "");
    EXPECT_EQ(headerSubtitle(item), "1.23 GB \u00B7 1 h 30 min \u00B7 4 tracks \u00B7 1 chapter \u00B7 Video and "
                                    "audio stay untouched");

    // Zero size, tracks and chapters and a missing duration each drop their part together with its
    // separator, which leaves the title in front.
    item.parsedMKV = parsed(0, 0, 0, "Heat", std::nullopt);
    EXPECT_EQ(headerSubtitle(item), "Current title: \u201CHeat\u201D \u00B7 Video and audio stay untouched");

    // Below 1000 the size is given in bytes. A duration of 0 is left out just like a missing one.
    item.parsedMKV = parsed(999, 1, 3, std::nullopt, 0);
    EXPECT_EQ(headerSubtitle(item), "999 bytes \u00B7 1 track \u00B7 3 chapters \u00B7 Video and audio stay untouched");
}

TEST(InspectorHeader, BadgeOfAnExtraUsesTagColours) {
    const auto extra = inspectorHeaderView(fileOf(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)));
    EXPECT_EQ(extra.badgeForeground, design::Token::tag);
    EXPECT_EQ(extra.badgeBackground, design::Token::tagBg);
    const auto film = inspectorHeaderView(fileOf(MediaKind::film()));
    // The name shown is the last part of the path; the folder of the same name is not included.
    EXPECT_EQ(film.fileName, "Heat (1995).mkv");
    EXPECT_EQ(film.badgeForeground, design::Token::blueChipFg);
    EXPECT_EQ(film.badgeBackground, design::Token::blueChipBg);
}

TEST(InspectorBanners, WritingCardRoundsPercentHalvesAwayAndSaysWhenStopping) {
    // 0.125 is exact in binary, so it gives precisely 12.5 and tests the tie: away from zero makes
    // 13, where rounding to even would make 12. 0.996 gives 99.6 and shows as 100% before the
    // write is done.
    const std::vector<std::pair<double, std::string>> percents{
        {0.996, "100%"}, {0.004, "0%"}, {0.125, "13%"}, {0.0, "0%"}, {1.0, "100%"}};
    for (const auto& [progress, text] : percents) EXPECT_EQ(writePercentText(progress), text) << progress;

    const std::string backup = "A recovery backup is stored until every video and audio packet is verified unchanged.";
    const std::string stopping = "Stopping after this file finishes safely. Remaining files won't be saved.";
    // The stage apart from the line shown, so that a count of bytes is never a new stage.
    const struct {
        // Unset stands for a write that has not reported a stage yet; the view then falls back to
        // "Preparing to write…" for both texts.
        std::optional<WriteStageText> written;
        double progress;
        bool isStoppingBatch;
        WritingCardView view;
    } rows[] = {
        {std::nullopt, 0, false,
         {.stage = "Preparing to write…", .stageText = "Preparing to write…", .percentText = "0%", .notice = backup}},
        {WriteStageText{.stage = "Writing"}, 0.5, true,
         {.stage = "Writing", .stageText = "Writing", .percentText = "50%", .progress = 0.5, .notice = stopping}},
        {WriteStageText{.stage = "Copying the file", .byteCounts = "0.7 of 1.5 GB"}, 0.25, false,
         {.stage = "Copying the file",
          .stageText = "Copying the file \u00B7 0.7 of 1.5 GB",
          .percentText = "25%",
          .progress = 0.25,
          .notice = backup}},
        {WriteStageText{.stage = "Saving NFO and pictures", .count = "2 of 5"}, 0.9, false,
         {.stage = "Saving NFO and pictures",
          .stageText = "Saving NFO and pictures (2 of 5)",
          .percentText = "90%",
          .progress = 0.9,
          .notice = backup}},
    };
    for (const auto& row : rows) {
        QueuedFileItem item = fileOf(MediaKind::film(), QueuedFileStatus::writing);
        item.writeStage = row.written;
        item.writeProgress = row.progress;
        const WritingCardView view = writingCardView(item, row.isStoppingBatch);
        // stage stays "Copying the file" while stageText gains the byte counts, so the two are
        // compared separately. A count goes in brackets and byte counts follow a dot.
        EXPECT_EQ(view.stage, row.view.stage) << row.view.stageText;
        EXPECT_EQ(view.stageText, row.view.stageText);
        EXPECT_EQ(view.percentText, row.view.percentText) << row.view.stageText;
        EXPECT_EQ(view.progress, row.view.progress) << row.view.stageText;
        EXPECT_EQ(view.notice, row.view.notice) << row.view.stageText;
    }
}

TEST(InspectorBanners, FinishedBannerTellsDurationAndSidecars) {
    QueuedFileItem item = fileOf(MediaKind::film(), QueuedFileStatus::finished);
    // No duration is set at this point, which gives the "under a second" wording and not a number.
    auto view = finishedBannerView(item);
    EXPECT_EQ(view.title, "Saved and verified in under a second");
    EXPECT_EQ(view.detail, "Updated MKV file. Video and audio verified unchanged.");
    EXPECT_EQ(view.revealPath, item.url);

    // A known duration is printed with one decimal even when it rounds to zero: 0.04 becomes "0.0
    // s". That keeps it apart from the missing duration above.
    item.writeDuration = 0.04;
    // Two saved and one skipped cover the plural "files" and the singular "file" in a single
    // sentence.
    item.writtenSidecarCount = 2;
    item.skippedSidecarCount = 1;
    // Once an output path is set, the reveal button points there and no longer at the queued file.
    item.outputURL = "/videos/copy.mkv";
    view = finishedBannerView(item);
    EXPECT_EQ(view.title, "Saved and verified in 0.0 s");
    EXPECT_EQ(view.detail, "Updated MKV file. 2 sidecar files saved; 1 existing file left as it was. Video and audio "
                           "verified unchanged.");
    EXPECT_EQ(view.revealPath, "/videos/copy.mkv");

    item.writeDuration = 12.345;
    EXPECT_EQ(finishedBannerView(item).title, "Saved and verified in 12.3 s");

    // Ready again with edits made while it saved: said after what was saved.
    item.status = QueuedFileStatus::ready;
    item.editsMissedSave = true;
    EXPECT_EQ(finishedBannerView(item).detail,
              "Updated MKV file. 2 sidecar files saved; 1 existing file left as it was. Video and audio verified "
              "unchanged. Edits made while it saved wait for the next save.");
}

TEST(InspectorBanners, HeaderSaysWhichNamesWereNotUTF8) {
    // The shared end of the three notes. It sits in one place so that the table shows just how the
    // sentences differ in their subject and in "it" or "them".
    const std::string reading = "Windows-1252 to guess its details.";
    // The bytes C3 A9 are a valid UTF-8 é, so the first path gets no note. FF never occurs in
    // UTF-8, and E9 followed by a space is an incomplete sequence, so those parts count as not
    // UTF-8. The file name and the folders above it are judged separately, and the last path fails
    // in both.
    const std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> cases{
        {"/videos/Caf\xC3\xA9 (1999)/Caf\xC3\xA9 (1999).mkv", std::nullopt},
        {"/videos/Heat (1995)/Heat\xFF.mkv", "This file's name isn't UTF-8, so Tessary read it as " + reading},
        {"/videos/Caf\xE9 (1999)/Heat.mkv", "A folder name above this file isn't UTF-8, so Tessary read it as " + reading},
        {"/videos/Caf\xE9 (1999)/Caf\xE9 (1999).mkv",
         "This file's name and a folder name above it aren't UTF-8, so Tessary read them as " + reading},
    };
    for (const auto& [url, note] : cases) {
        QueuedFileItem item = fileOf(MediaKind::film());
        item.url = url;
        EXPECT_EQ(inspectorHeaderView(item).nameNote, note) << url;
    }
}

TEST(InspectorBanners, ErrorBannerDefaultsCopyTextAndTryAgain) {
    QueuedFileItem item = fileOf(MediaKind::film(), QueuedFileStatus::failed);
    item.url = "/videos/A.mkv";
    item.parsedMKV = parsed(1, 1, 0, std::nullopt); // its save failed, after it was read
    // With no title, message or details stored, the view supplies its own wording and offers
    // nothing to copy. The second argument says whether a batch is writing.
    auto view = errorBannerView(item, false);
    EXPECT_EQ(view.title, "Writing stopped \u2014 original file was restored");
    EXPECT_EQ(view.message, "Tessary stopped writing and restored your original file so nothing was lost.");
    EXPECT_FALSE(view.copiedDetails);
    EXPECT_TRUE(view.tryAgainEnabled);

    item.errorTechnicalDetails = "";
    EXPECT_FALSE(errorBannerView(item, false).copiedDetails) << "empty details: no copy button";
    item.errorTitle = "Couldn't save";
    item.errorMessage = "The disk is full.";
    // The copied text puts the file name on a line of its own before the details, so a pasted
    // report tells which file it concerns.
    item.errorTechnicalDetails = "ENOSPC at 0x1000";
    // Set to a different folder to show that the error banner ignores it, where the finished
    // banner would reveal it.
    item.outputURL = "/elsewhere/copy.mkv";
    view = errorBannerView(item, true);
    EXPECT_EQ(view.title, "Couldn't save");
    EXPECT_EQ(view.message, "The disk is full.");
    EXPECT_EQ(view.copiedDetails, "A.mkv\nENOSPC at 0x1000");
    EXPECT_EQ(view.revealPath, "/videos/A.mkv") << "the queued file, not the output";
    EXPECT_FALSE(view.tryAgainEnabled) << "a batch is writing";

    // A file that could not be read has nothing to save again.
    item.parsedMKV.reset();
    item.errorTitle = "Couldn't read this file";
    EXPECT_FALSE(errorBannerView(item, false).tryAgainEnabled);
}

TEST(InspectorBanners, ExtraSentencesAndPhrases) {
    // The phrases carry their own article because they are placed straight after "Recognised as"
    // in the banner sentence, which needs "an interview" but "a trailer".
    const std::vector<std::pair<ExtraCategory, std::string>> phrases{
        {ExtraCategory::behindTheScenes, "a behind-the-scenes extra"},
        {ExtraCategory::deletedScene, "a deleted scene"},
        {ExtraCategory::featurette, "a featurette"},
        {ExtraCategory::interview, "an interview"},
        {ExtraCategory::scene, "a scene extra"},
        {ExtraCategory::short_, "a short"},
        {ExtraCategory::trailer, "a trailer"},
        {ExtraCategory::other, "an extra"}};
    for (const auto& [category, phrase] : phrases) EXPECT_EQ(extraCategoryPhrase(category), phrase);

    // An alternative version is named with its edition in brackets and gets its own sentence about
    // episode details, not the one built from a category phrase.
    EXPECT_EQ(extraBannerText(MediaKind::tvAlternateCut("Director's Cut")),
              "Recognised as an alternative version (Director's Cut). Tessary embeds the full episode details and "
              "landscape still, plus a sidecar still \u2014 no NFO file is written so Kodi won't add it as a "
              "duplicate episode.");
    // The parent's title is joined on with "for", and the film scope decides that "film details"
    // are named as saved.
    EXPECT_EQ(extraBannerText(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Heat"})),
              "Recognised as a trailer for Heat. Tessary saves film details and a landscape still inside the file, "
              "plus a single sidecar still beside it \u2014 no NFO file is written so Plex stays clean and Kodi "
              "won't list it as a duplicate episode.");
    // Without a parent the "for" part is dropped and the sentence ends after the phrase. The
    // series scope turns "film details" into "series and season details".
    EXPECT_EQ(extraBannerText(MediaKind::extra(ExtraScope::series, ExtraCategory::interview)),
              "Recognised as an interview. Tessary saves series and season details and a landscape still inside the "
              "file, plus a single sidecar still beside it \u2014 no NFO file is written so Plex stays clean and Kodi "
              "won't list it as a duplicate episode.");
    // A film with an edition is no extra, so there is no text. This agrees with the card order,
    // which has no extraInfo card for a film with an edition.
    EXPECT_EQ(extraBannerText(MediaKind::film("Extended")), "");
}

// Case × status × canLookUp × isLookingUp: the banner's text and its buttons' states.
TEST(MatchBanner, TextsAndButtonStatesPerCase) {
    using Action = MatchBannerButton::Action;
    // The matched line is built from these values: title, year in brackets, then the TMDB number,
    // giving "Heat (1995) · TMDB 949".
    const MatchInfo film{.method = MatchMethod::byID, .isFilm = true, .tmdbID = 949, .title = "Heat", .year = 1995};
    const CheckMatchSuggestion suggestion{.reason = "The year differs.",
                                          .isFilm = true,
                                          .suggestedTMDBID = 949,
                                          .suggestedTitle = "Heat",
                                          .suggestedYear = 1995,
                                          .suggestedOverview = ""};
    struct Case {
        std::string name;
        MatchStatus match;
        QueuedFileStatus status;
        // False stands for having no key. It disables refresh and chooseMatch, while changeMatch
        // stays enabled on a matched file. A file not looked up then gets a button to the settings
        // in place of lookUp.
        bool canLookUp;
        bool isLookingUp;
        MatchBannerCase bannerCase;
        std::string text;
        // The order counts as well as the states, since the whole list is compared with the view's
        // buttons in sequence.
        std::vector<std::pair<Action, bool>> buttons; // action, enabled
    };
    const auto ready = QueuedFileStatus::ready;
    const auto writing = QueuedFileStatus::writing;
    // A write disables both buttons of a matched file, but the settings button still works during
    // one. A lookup in progress disables the buttons of a suggestion, yet leaves those of a
    // matched file enabled. An extra has no buttons at all, and an empty parent title gives the
    // general sentence in place of "Trailer for".
    const std::vector<Case> cases{
        {"matched", MatchStatus::matched(film), ready, true, true, MatchBannerCase::matched,
         "Heat (1995) \u00B7 TMDB 949", {{Action::changeMatch, true}, {Action::refresh, true}}},
        {"matched without key", MatchStatus::matched(film), ready, false, false, MatchBannerCase::matched,
         "Heat (1995) \u00B7 TMDB 949", {{Action::changeMatch, true}, {Action::refresh, false}}},
        {"matched while writing", MatchStatus::matched(film), writing, true, false, MatchBannerCase::matched,
         "Heat (1995) \u00B7 TMDB 949", {{Action::changeMatch, false}, {Action::refresh, false}}},
        {"check", MatchStatus::checkMatch(suggestion), ready, true, false, MatchBannerCase::checkMatch,
         "The year differs.", {{Action::changeMatch, true}, {Action::useThisMatch, true}}},
        {"check while looking up", MatchStatus::checkMatch(suggestion), ready, true, true,
         MatchBannerCase::checkMatch, "The year differs.",
         {{Action::changeMatch, false}, {Action::useThisMatch, false}}},
        {"needs", MatchStatus::needsMatch({.reason = "No result."}), ready, true, false, MatchBannerCase::needsMatch,
         "No result.", {{Action::chooseMatch, true}}},
        {"needs without key", MatchStatus::needsMatch({.reason = "No result."}), ready, false, false,
         MatchBannerCase::needsMatch, "No result.", {{Action::chooseMatch, false}}},
        {"extra with parent", MatchStatus::extra({.parentTitle = "Heat", .parentTMDBID = 949,
                                                  .category = ExtraCategory::trailer}),
         ready, true, false, MatchBannerCase::extra, "Trailer for Heat \u00B7 TMDB 949", {}},
        {"extra without parent id", MatchStatus::extra({.parentTitle = "Heat", .category = ExtraCategory::interview}),
         ready, true, false, MatchBannerCase::extra, "Interview for Heat", {}},
        {"extra with empty parent", MatchStatus::extra({.parentTitle = "", .category = ExtraCategory::trailer}),
         ready, true, false, MatchBannerCase::extra,
         "Extras keep their own title and aren't looked up on their own.", {}},
        {"not looked up", MatchStatus::notLookedUp(), ready, true, false, MatchBannerCase::notLookedUp,
         "Using details from the file name and existing tags.", {{Action::lookUp, true}}},
        {"not looked up while reading", MatchStatus::notLookedUp(), QueuedFileStatus::reading, true, false,
         MatchBannerCase::notLookedUp, "Using details from the file name and existing tags.",
         {{Action::lookUp, false}}},
        {"no key", MatchStatus::notLookedUp(), writing, false, false, MatchBannerCase::notLookedUp,
         "Add your own free TMDB key in Settings to look files up.", {{Action::sourcesSettings, true}}},
        {"looking up", MatchStatus::lookingUp(), ready, true, true, MatchBannerCase::lookingUp,
         "Looking up on TMDB…", {}},
    };
    for (const auto& c : cases) {
        QueuedFileItem item = fileOf(MediaKind::film(), c.status);
        item.matchStatus = c.match;
        const auto view = matchBannerView(item, c.canLookUp, c.isLookingUp);
        EXPECT_EQ(view.bannerCase, c.bannerCase) << c.name;
        EXPECT_EQ(view.text, c.text) << c.name;
        // Reduces the view's buttons to action and enabled state, so labels and spinners do not
        // enter this comparison; the spinner has a test of its own.
        std::vector<std::pair<Action, bool>> buttons;
        for (const auto& button : view.buttons) buttons.emplace_back(button.action, button.enabled);
        EXPECT_EQ(buttons, c.buttons) << c.name;
    }
}

TEST(MatchBanner, CheckMatchSecondRowAndSpinner) {
    QueuedFileItem item = fileOf(MediaKind::episode());
    // A suggested episode is described by series, season and episode numbers and episode title.
    // The year 2011 is given here but does not appear in the suggested line.
    item.matchStatus = MatchStatus::checkMatch({.reason = "Episode title differs.",
                                                .isFilm = false,
                                                .suggestedTMDBID = 1399,
                                                .suggestedTitle = "Show",
                                                .suggestedYear = 2011,
                                                .suggestedOverview = "A story.",
                                                .suggestedSeasonNumber = 1,
                                                .suggestedEpisodeNumber = 2,
                                                .suggestedEpisodeTitle = "Pilot"});
    auto view = matchBannerView(item, true, true);
    EXPECT_EQ(view.suggestedLine, "Suggested: Show \u00B7 S1 E2 \u00B7 Pilot \u00B7 TMDB 1399");
    EXPECT_EQ(view.overview, "A story.");
    // Index 1 is useThisMatch, second after changeMatch. It spins while a lookup runs and not
    // otherwise, as the second call with false shows.
    EXPECT_TRUE(view.buttons.at(1).showsSpinner);
    EXPECT_FALSE(matchBannerView(item, true, false).buttons.at(1).showsSpinner);
}

TEST(MatchBanner, SheetModePerKind) {
    EXPECT_EQ(matchSheetMode(MediaKind::film()), MatchSheetMode::film);
    EXPECT_EQ(matchSheetMode(MediaKind::film("Extended")), MatchSheetMode::film);
    EXPECT_EQ(matchSheetMode(MediaKind::extra(ExtraScope::film, ExtraCategory::trailer)), MatchSheetMode::film);
    // Of the extras, the film scope alone searches films. An extra of an episode, a season or a
    // series searches TV, like the episode it belongs with.
    for (auto scope : {ExtraScope::episode, ExtraScope::season, ExtraScope::series}) {
        EXPECT_EQ(matchSheetMode(MediaKind::extra(scope, ExtraCategory::trailer)), MatchSheetMode::tv);
    }
    EXPECT_EQ(matchSheetMode(MediaKind::tvAlternateCut("Cut")), MatchSheetMode::tv);
    EXPECT_EQ(matchSheetMode(MediaKind::episode()), MatchSheetMode::tv);
}

// Builds a planned picture file that differs between calls just in path and action. The NFO test
// uses it too, as the column is expected to show names and badges and not the kind.
PlannedSidecarFile planned(std::filesystem::path url, SidecarFileAction action = SidecarFileAction::create) {
    return {.url = std::move(url), .kind = SidecarKind::artwork, .roleDescription = "Poster", .action = action,
            .data = {}};
}

// Flattens a column to one string per line: "text=value" when the line has a value, the bare text
// when not. Badges are dropped, so a test that needs them reads the lines directly.
std::vector<std::string> texts(const SummaryColumn& column) {
    std::vector<std::string> lines;
    for (const auto& line : column.lines) lines.push_back(line.value.empty() ? line.text : line.text + "=" + line.value);
    return lines;
}

TEST(WriteSummary, WaitingUntilAPreviewExists) {
    // A null preview is allowed and means none has been made yet. The view then reports waiting
    // and leaves the chip empty.
    const auto view = writeSummaryView(nullptr, true, true);
    EXPECT_TRUE(view.waiting);
    EXPECT_TRUE(view.chipText.empty());
}

TEST(WriteSummary, EmbeddedColumnTitlesAttachmentsAndChapterRenames) {
    TagWritePreview preview;
    preview.embedded.enabled = true;
    preview.embedded.structureSummary = "Collection \u00B7 Film";
    // Equal titles before and after show the title once, without quotes or an arrow. The
    // attachments below differ in number, so their row gives the counts 1 → 2.
    preview.embedded.fileTitleBefore = "Heat";
    preview.embedded.fileTitleAfter = "Heat";
    preview.embedded.attachmentNamesBefore = {"cover.jpg"};
    preview.embedded.attachmentNamesAfter = {"cover.jpg", "fanart.jpg"};
    // Six renames exceed the limit of four rows, so the column ends with "+2 more renamed
    // chapters". The first chapter has no earlier name, so its row uses the label "Chapter 1" and
    // shows no arrow.
    for (int i = 1; i <= 6; ++i) {
        preview.embedded.renamedChapters.push_back(
            {.label = "Chapter " + std::to_string(i),
             .before = i == 1 ? std::optional<std::string>() : std::optional<std::string>("Old " + std::to_string(i)),
             .after = "New " + std::to_string(i)});
    }
    auto view = writeSummaryView(&preview, true, true);
    EXPECT_EQ(view.columns[0].count, "On");
    EXPECT_EQ(texts(view.columns[0]),
              (std::vector<std::string>{"Structure=Collection \u00B7 Film", "File title=Heat", "Attachments=1 \u2192 2",
                                        "cover.jpg \u2192 fanart.jpg", "Chapters=6 renamed",
                                        "Chapter 1: \u201CNew 1\u201D", "\u201COld 2\u201D \u2192 \u201CNew 2\u201D",
                                        "\u201COld 3\u201D \u2192 \u201CNew 3\u201D",
                                        "\u201COld 4\u201D \u2192 \u201CNew 4\u201D", "+2 more renamed chapters"}));

    // From here the same preview is emptied step by step. Empty titles read "(none)" and empty
    // attachment lists "None", so both rows stay in the column.
    preview.embedded.fileTitleBefore = "";
    preview.embedded.fileTitleAfter = "";
    preview.embedded.attachmentNamesBefore = {};
    preview.embedded.attachmentNamesAfter = {};
    // Keeps the first chapter, whose new name is still "New 1". Giving it an earlier name turns
    // its row from the label form into the arrow form.
    preview.embedded.renamedChapters.resize(1);
    preview.embedded.renamedChapters[0].before = "Old";
    view = writeSummaryView(&preview, true, true);
    EXPECT_EQ(texts(view.columns[0]),
              (std::vector<std::string>{"Structure=Collection \u00B7 Film", "File title=(none)", "Attachments=None",
                                        "Chapters=1 renamed", "\u201COld\u201D \u2192 \u201CNew 1\u201D"}));

    // Row 1 is the file title, after the structure row. Differing titles are quoted on both sides
    // of the arrow.
    preview.embedded.fileTitleBefore = "Old title";
    preview.embedded.fileTitleAfter = "New title";
    EXPECT_EQ(texts(writeSummaryView(&preview, true, true).columns[0]).at(1),
              "File title=\u201COld title\u201D \u2192 \u201CNew title\u201D");

    // Turning off tags and artwork does not stop chapter renames. While one is left the count
    // reads "Chapters" and the first line limits the "off" to tags and artwork; once the list is
    // cleared, the column is plainly "Off".
    preview.embedded.enabled = false;
    view = writeSummaryView(&preview, true, true);
    EXPECT_EQ(view.columns[0].count, "Chapters");
    EXPECT_EQ(texts(view.columns[0]).front(), "Tags and artwork off in Settings.");
    preview.embedded.renamedChapters.clear();
    view = writeSummaryView(&preview, true, true);
    EXPECT_EQ(view.columns[0].count, "Off");
    EXPECT_EQ(texts(view.columns[0]), std::vector<std::string>{"Turned off in Settings."});
}

TEST(WriteSummary, NFOColumnReasonFirstThenFilesThenNone) {
    TagWritePreview preview;
    // Column 1 is the NFO column. With neither files nor a reason it still has a line, "None".
    EXPECT_EQ(texts(writeSummaryView(&preview, true, true).columns[1]), std::vector<std::string>{"None"});
    preview.nfoFiles = {planned("/v/Heat.nfo", SidecarFileAction::replace), planned("/v/movie.nfo")};
    auto column = writeSummaryView(&preview, true, true).columns[1];
    EXPECT_EQ(column.count, "2");
    EXPECT_EQ(texts(column), (std::vector<std::string>{"Heat.nfo", "movie.nfo"}));
    EXPECT_EQ(column.lines[0].badgeWord, "Replace");
    // The reason takes the place of the file rows, but the count still comes from the two planned
    // files.
    preview.noNFOReason = "Extras get no NFO.";
    column = writeSummaryView(&preview, true, true).columns[1];
    EXPECT_EQ(column.count, "2");
    EXPECT_EQ(texts(column), std::vector<std::string>{"Extras get no NFO."});
}

TEST(WriteSummary, PictureColumnRowsLimitAndPreference) {
    TagWritePreview preview;
    EXPECT_EQ(texts(writeSummaryView(&preview, true, true).columns[2]),
              std::vector<std::string>{"Choose artwork above to save sidecar images."});
    // Eight planned pictures and one cast photo still to be fetched make nine rows, two more than
    // the seven the column lists by name.
    for (int i = 1; i <= 8; ++i) preview.artworkFiles.push_back(planned("/v/pic" + std::to_string(i) + ".jpg"));
    // Replaces pic2.jpg. A cast photo keeps its .actors folder in the label, while an ordinary
    // picture shows just its file name.
    preview.artworkFiles[1].url = "/v/.actors/Al Pacino.jpg";
    preview.fetchedCastPhotos.push_back({.url = "/v/.actors/Val Kilmer.jpg",
                                         .roleDescription = "Cast photo (Kodi), from TMDB on Save",
                                         .action = SidecarFileAction::create});
    const auto rows = artworkPreviewRows(preview);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].label, "pic1.jpg");
    EXPECT_EQ(rows[1].label, ".actors/Al Pacino.jpg");
    EXPECT_EQ(rows[8].label, ".actors/Val Kilmer.jpg");
    // The id is the full path, which stays distinct where two labels could be the same.
    EXPECT_EQ(rows[8].id, "/v/.actors/Val Kilmer.jpg");

    auto column = writeSummaryView(&preview, true, true).columns[2];
    EXPECT_EQ(column.count, "9");
    // Eight lines for nine files: seven names and a last line for the rest, 9 - 7 = 2.
    ASSERT_EQ(column.lines.size(), 8u);
    EXPECT_EQ(column.lines[6].text, "pic7.jpg");
    EXPECT_EQ(column.lines[7].text, "+2 more image files");

    // The third argument is the preference for saving pictures. When it is off the names give way
    // to one sentence, while the count keeps telling how many were planned.
    column = writeSummaryView(&preview, true, false).columns[2];
    EXPECT_EQ(column.count, "9");
    EXPECT_EQ(texts(column), std::vector<std::string>{"Turned off in Settings."});
}

TEST(WriteSummary, ActionBadgesAndToggle) {
    // The colours group the actions: replace, remove and delete share the warning pair, skip and
    // unchanged share the muted pair, and create has the insertion pair to itself.
    const std::vector<std::tuple<SidecarFileAction, std::string, design::Token, design::Token>> badges{
        {SidecarFileAction::create, "New", design::Token::insFg, design::Token::insBg},
        {SidecarFileAction::replace, "Replace", design::Token::warnText, design::Token::warnBg},
        {SidecarFileAction::skipExisting, "Skip", design::Token::text3, design::Token::track},
        {SidecarFileAction::unchanged, "Same", design::Token::text3, design::Token::track},
        {SidecarFileAction::remove, "Remove", design::Token::warnText, design::Token::warnBg},
        {SidecarFileAction::deleteFile, "Delete", design::Token::warnText, design::Token::warnBg}};
    for (const auto& [action, word, fg, bg] : badges) {
        const auto badge = actionBadge(action);
        EXPECT_EQ(badge.word, word);
        EXPECT_EQ(badge.foreground, fg);
        EXPECT_EQ(badge.background, bg);
    }
    // A preview with nothing planned gives the "Nothing selected to write" chip, while the note on
    // preserved items is still passed through as the footnote.
    TagWritePreview preview;
    preview.embedded.preservedItemsNote = "Untouched: video and audio.";
    // The second argument says whether the summary is expanded. The symbol shows the present state
    // and the help text names the action, so a collapsed summary has a right chevron and "Expand
    // summary".
    auto view = writeSummaryView(&preview, false, true);
    EXPECT_EQ(view.toggleSymbol, "chevron.right");
    EXPECT_EQ(view.toggleHelp, "Expand summary");
    EXPECT_EQ(view.chipText, "Nothing selected to write");
    EXPECT_EQ(view.footnote, "Untouched: video and audio.");
    view = writeSummaryView(&preview, true, true);
    EXPECT_EQ(view.toggleSymbol, "chevron.down");
    EXPECT_EQ(view.toggleHelp, "Collapse summary");
}

// The editing controls stay as they are around a save: a screen reader is told
// of every control whose enabled state changes, and the write works from the
// details as they were at its turn. Only a file being read, or whose read
// failed, takes no edits; Save This File waits while the file is written.
TEST(InspectorEnablement, EditsAreTakenWhileTheFileIsWrittenNotWhileItIsRead) {
    struct Case {
        const char* name;
        QueuedFileStatus status;
        // Whether the file was parsed. It is what separates the two failed rows: after a failed
        // save the parse is still there and edits go on, after a failed read it is missing and
        // they do not.
        bool read;
        bool takesEdits;
        bool saveEnabled;
    };
    for (const auto& c : std::vector<Case>{{"reading", QueuedFileStatus::reading, false, false, false},
                                           {"ready", QueuedFileStatus::ready, true, true, true},
                                           {"writing", QueuedFileStatus::writing, true, true, false},
                                           {"save failed", QueuedFileStatus::failed, true, true, true},
                                           {"read failed", QueuedFileStatus::failed, false, false, false}}) {
        QueuedFileItem item = fileOf(MediaKind::film(), c.status);
        if (c.read) item.parsedMKV = parsed(1, 1, 0, std::nullopt);
        // The same expectation is put to the details, synopsis, cast and artwork controls, so the
        // four presenters have to agree on when a file takes edits.
        EXPECT_EQ(detailsCardState(item).enabled, c.takesEdits) << c.name;
        EXPECT_EQ(SharedTextCards::synopsisCard(item).editorEnabled, c.takesEdits) << c.name;
        EXPECT_EQ(SharedTextCards::canAddCastMember("Al Pacino", item), c.takesEdits) << c.name;
        const auto slot = ArtworkCard::slotView(ArtworkCard::slotsFor(item, false, false).front(), item, true);
        EXPECT_EQ(slot.chooseEnabled && slot.acceptsDrops, c.takesEdits) << c.name;
        // Saving has its own column because it parts from editing in one row: while writing, edits
        // are taken but the save button is off.
        EXPECT_EQ(inspectorFooterView(item, SaveMode::inPlace, false, false).saveEnabled, c.saveEnabled) << c.name;
    }
}

TEST(InspectorFooter, EnablementPerStatusAndBatch) {
    struct Case {
        QueuedFileStatus status;
        bool batch;
        bool saveEnabled;
    };
    // The last row repeats the ready file with a batch running, so the batch alone accounts for
    // the disabled button.
    for (const auto& c : std::vector<Case>{{QueuedFileStatus::reading, false, false},
                                           {QueuedFileStatus::writing, false, false},
                                           {QueuedFileStatus::ready, false, true},
                                           {QueuedFileStatus::finished, false, true},
                                           {QueuedFileStatus::failed, false, true},
                                           {QueuedFileStatus::ready, true, false}}) {
        QueuedFileItem item = fileOf(MediaKind::film(), c.status);
        // Without a parse the failed row would mean a failed read, which cannot be saved; with it
        // the row means a failed save, which can.
        if (c.status != QueuedFileStatus::reading) item.parsedMKV = parsed(1, 1, 0, std::nullopt);
        const auto view = inspectorFooterView(item, SaveMode::inPlace, c.batch, false);
        EXPECT_EQ(view.saveEnabled, c.saveEnabled) << static_cast<int>(c.status) << c.batch;
    }
    // A file whose read failed is not saved until it reads.
    EXPECT_FALSE(
        inspectorFooterView(fileOf(MediaKind::film(), QueuedFileStatus::failed), SaveMode::inPlace, false, false)
            .saveEnabled);
    // The label and explanation follow the save mode, so an unparsed file is enough for them. With
    // the last argument false there is no Plex button and no Plex line.
    auto view = inspectorFooterView(fileOf(MediaKind::film()), SaveMode::inPlace, false, false);
    EXPECT_EQ(view.modeLabel, "Safe in-place update:");
    EXPECT_EQ(view.explanation, "Updates details and artwork in seconds \u00B7 recovery backup stored until verified");
    EXPECT_FALSE(view.showsPlexButton);
    EXPECT_FALSE(view.plexLine);
    view = inspectorFooterView(fileOf(MediaKind::film()), SaveMode::newCopy, false, false);
    EXPECT_EQ(view.modeLabel, "Save as a new copy:");
    EXPECT_EQ(view.explanation,
              "Creates a copy with the new details beside the original \u00B7 original file is never touched");
    EXPECT_EQ(view.saveModeIndex, 1);
}

TEST(InspectorFooter, PlexHelpPerKindAndSentenceCasedLine) {
    // An alternative version is worded as an extra here, although it is matched as TV. The help
    // text names the file's kind, while the accessible name is a short command.
    const std::vector<std::tuple<MediaKind, std::string, std::string>> kinds{
        {MediaKind::film("Extended"),
         "Refresh this film in Plex: its pictures and synopsis, and its match if Plex has the wrong film",
         "Refresh film in Plex"},
        {MediaKind::episode(), "Send this episode's background to Plex", "Send background to Plex"},
        {MediaKind::tvAlternateCut("Cut"), "Send this extra's picture to Plex", "Send picture to Plex"},
        {MediaKind::extra(ExtraScope::film, ExtraCategory::trailer), "Send this extra's picture to Plex",
         "Send picture to Plex"}};
    for (const auto& [kind, help, name] : kinds) {
        const auto view = inspectorFooterView(fileOf(kind), SaveMode::inPlace, false, true);
        EXPECT_TRUE(view.showsPlexButton);
        EXPECT_EQ(view.plexHelp, help);
        EXPECT_EQ(view.plexAccessibleName, name);
    }
    QueuedFileItem item = fileOf(MediaKind::episode());
    // The status line names the same picture as the button does for this kind, so an episode
    // speaks of its background.
    item.plexStatus = PlexPictureStatus::sending();
    auto view = inspectorFooterView(item, SaveMode::inPlace, false, true);
    EXPECT_TRUE(view.plexSending);
    EXPECT_EQ(view.plexLine, "Sending the background to Plex…");
}

} // namespace
} // namespace tessary
