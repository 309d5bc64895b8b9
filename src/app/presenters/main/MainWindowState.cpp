/*
 * Decides what the main window's toolbar, notice banners and drop targets show, as plain values
 * computed from the inputs of each call. toolbarState derives visibility, wording and enabling
 * from the queue and batch flags. bannerStates turns up to three kinds of notice into banners in a
 * fixed order. The two drop looks pick between a resting and a highlighted style. Colours and
 * symbols are passed on by name, and nothing is remembered between calls.
 */
#include "presenters/main/MainWindowState.hpp"

#include "presenters/main/CountText.hpp"

namespace tessary {

ToolbarState toolbarState(const ToolbarInputs& in) {
    ToolbarState state;
    state.settings = {.title = "Settings",
                      .symbol = "slider.horizontal.3",
                      .tooltip = "Choose what Tessary writes and configure TMDB",
                      .shown = true};
    state.addFiles = {
        .title = "Add Files…", .symbol = "plus", .tooltip = "Add MKV files or folders", .shown = true};
    // Depends on the servers alone, so it can be shown while the queue is empty, unlike the
    // buttons below.
    state.sendToPlex = {.title = "Send to Plex…",
                        .symbol = "play.tv",
                        .tooltip = "Send a show's or film's pictures to Plex, after copying files saved on this "
                                   "computer to the server",
                        .shown = in.hasPlexServers};
    // Shown whenever files are queued, but usable only with lookups possible and neither a lookup
    // nor a batch running. The tooltip explains only the missing key, not the two busy cases.
    state.lookUp = {.title = "Look Up",
                    .symbol = "magnifyingglass",
                    .tooltip = in.canLookUp ? "Look up files on TMDB" : "Add a TMDB key in Settings to look files up",
                    .shown = in.hasItems,
                    .enabled = !in.isLookingUp && !in.isWritingBatch && in.canLookUp};
    state.spacerShown = in.hasItems;
    // One file has its own singular title. Zero takes the plural, "Save 0 Files", and is shown
    // disabled; larger counts are grouped by the locale, such as "Save 1,234 Files".
    state.save = {.title = in.readyCount == 1 ? std::string("Save 1 File")
                                              : "Save " + countText(in.readyCount) + " Files",
                  .symbol = "tag.fill",
                  .tooltip = "Save all ready files",
                  .shown = in.hasItems && !in.isWritingBatch,
                  .enabled = in.readyCount > 0};
    // Save and Stop need opposite values of isWritingBatch, so at most one of them is shown. Once
    // stopping is requested the button stays visible but disabled, since the current file is still
    // being finished.
    state.stop = {.title = in.isStoppingBatch ? "Stopping…" : "Stop",
                  .symbol = "stop.fill",
                  .tooltip = in.isStoppingBatch ? "Finishing the current file safely before stopping"
                                                : "Stop after the current file finishes",
                  .shown = in.hasItems && in.isWritingBatch,
                  .enabled = !in.isStoppingBatch};
    return state;
}

// The order of the blocks is the order of the banners: lookup problem, recovery, drop notice. An
// input that is absent or empty adds no banner.
std::vector<BannerState> bannerStates(const std::optional<LookupBannerProblem>& lookupProblem,
                                      const std::vector<RecoveryNotice>& recoveredNotices,
                                      const std::optional<std::string>& dropNotice) {
    std::vector<BannerState> banners;
    if (lookupProblem) {
        banners.push_back({.kind = BannerState::Kind::lookupProblem,
                           .symbol = "exclamationmark.triangle.fill",
                           .symbolColour = {"warn"},
                           .lines = {{.key = "message", .text = lookupProblem->message}},
                           .background = {"warnBg"},
                           .line = {"warnLine"},
                           .extraButton = lookupProblem->showOpenSourcesButton
                                              ? std::optional<std::string>("Open Sources Settings…")
                                              : std::nullopt,
                           .dismissAccessibleName = "Dismiss notice"});
    }
    // All recovery notices share one banner with a line each, so they are dismissed together.
    if (!recoveredNotices.empty()) {
        BannerState banner{.kind = BannerState::Kind::recovery,
                           .background = {"okBg"},
                           .line = {"okLine"},
                           .alignTop = true,
                           .dismissAccessibleName = "Dismiss recovery notice"};
        for (const auto& notice : recoveredNotices) {
            // A single warning turns the whole banner to the warning colours, and later notices do
            // not turn it back. Each line still keeps its own symbol: a success followed by a
            // warning gives a shield and a triangle on the warning background.
            if (notice.isWarning) {
                banner.background = {"warnBg"};
                banner.line = {"warnLine"};
            }
            // The notice's ID serves as the key because this banner can hold several lines; the
            // single-line banners use a fixed "message".
            banner.lines.push_back(
                {.key = notice.id.text(),
                 .symbol = notice.isWarning ? "exclamationmark.triangle.fill" : "checkmark.shield.fill",
                 .symbolColour = {notice.isWarning ? "warn" : "ok"},
                 .text = notice.text});
        }
        banners.push_back(std::move(banner));
    }
    if (dropNotice) {
        banners.push_back({.kind = BannerState::Kind::dropNotice,
                           .symbol = "info.circle.fill",
                           .symbolColour = {"accentText"},
                           .lines = {{.key = "message", .text = *dropNotice}},
                           .background = {"accentBg"},
                           .line = {"accentLine"},
                           .dismissAccessibleName = "Dismiss notice"});
    }
    return banners;
}

// Highlighting changes the outline from a thin solid line to a thicker dashed one, while the text
// colour stays the same.
DropTargetLook dropZoneLook(bool highlighted) {
    if (highlighted) {
        return {.fill = {"accentBg"},
                .stroke = {"accent"},
                .strokeWidth = 2,
                .dashed = true,
                .symbolColour = {"accentText"},
                .textColour = {"text"}};
    }
    return {.fill = {"subtle"},
            .stroke = {"cardLine"},
            .strokeWidth = 1,
            .dashed = false,
            .symbolColour = {"text4"},
            .textColour = {"text"}};
}

// The row is dashed in both states, so the highlight shows in the fill, the stroke and its width,
// and the symbol and text colours. At rest it names no fill.
DropTargetLook dropRowLook(bool highlighted) {
    if (highlighted) {
        return {.fill = {"accentBg"},
                .stroke = {"accent"},
                .strokeWidth = 1.5,
                .dashed = true,
                .symbolColour = {"accentText"},
                .textColour = {"accentText"}};
    }
    return {.fill = {},
            .stroke = {"line"},
            .strokeWidth = 1,
            .dashed = true,
            .symbolColour = {"text4"},
            .textColour = {"text3"}};
}

} // namespace tessary
