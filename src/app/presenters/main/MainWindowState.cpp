#include "presenters/main/MainWindowState.hpp"


namespace tessary {

using design::Token;

ToolbarState toolbarState(const ToolbarInputs& in, const design::GroupedFormatter& counts) {
    ToolbarState state;
    state.settings = {.title = "Settings",
                      .symbol = "tune",
                      .tooltip = "Choose what Tessary writes and configure TMDB",
                      .shown = true};
    state.addFiles = {
        .title = "Add Files…", .symbol = "add", .tooltip = "Add MKV files or folders", .shown = true};
    state.sendToPlex = {.title = "Send to Plex…",
                        .symbol = "live_tv",
                        .tooltip = "Send a show's or film's pictures to Plex, after copying files saved on this "
                                   "computer to the server",
                        .shown = in.hasPlexServers};
    state.lookUp = {.title = "Look Up",
                    .symbol = "search",
                    .tooltip = in.canLookUp ? "Look up files on TMDB" : "Add a TMDB key in Settings to look files up",
                    .shown = in.hasItems,
                    .enabled = !in.isLookingUp && !in.isWritingBatch && in.canLookUp};
    state.spacerShown = in.hasItems;
    state.save = {.title = in.readyCount == 1 ? std::string("Save 1 File")
                                              : "Save " + counts.countText(in.readyCount) + " Files",
                  .symbol = "sell-fill",
                  .tooltip = "Save all ready files",
                  .shown = in.hasItems && !in.isWritingBatch,
                  .enabled = in.readyCount > 0};
    state.stop = {.title = in.isStoppingBatch ? "Stopping…" : "Stop",
                  .symbol = "stop-fill",
                  .tooltip = in.isStoppingBatch ? "Finishing the current file safely before stopping"
                                                : "Stop after the current file finishes",
                  .shown = in.hasItems && in.isWritingBatch,
                  .enabled = !in.isStoppingBatch};
    return state;
}

std::vector<BannerState> bannerStates(const std::optional<LookupBannerProblem>& lookupProblem,
                                      const std::vector<RecoveryNotice>& recoveredNotices,
                                      const std::optional<std::string>& dropNotice) {
    std::vector<BannerState> banners;
    if (lookupProblem) {
        banners.push_back({.kind = BannerState::Kind::lookupProblem,
                           .symbol = "warning-fill",
                           .symbolColour = {Token::warn},
                           .lines = {{.key = "message", .text = lookupProblem->message}},
                           .background = {Token::warnBg},
                           .line = {Token::warnLine},
                           .extraButton = lookupProblem->showOpenSourcesButton
                                              ? std::optional<std::string>("Open Sources Settings…")
                                              : std::nullopt,
                           .dismissAccessibleName = "Dismiss notice"});
    }
    if (!recoveredNotices.empty()) {
        BannerState banner{.kind = BannerState::Kind::recovery,
                           .background = {Token::okBg},
                           .line = {Token::okLine},
                           .alignTop = true,
                           .dismissAccessibleName = "Dismiss recovery notice"};
        for (const auto& notice : recoveredNotices) {
            if (notice.isWarning) {
                banner.background = {Token::warnBg};
                banner.line = {Token::warnLine};
            }
            banner.lines.push_back(
                {.key = notice.id.text(),
                 .symbol = notice.isWarning ? "warning-fill" : "verified_user-fill",
                 .symbolColour = {notice.isWarning ? Token::warn : Token::ok},
                 .text = notice.text});
        }
        banners.push_back(std::move(banner));
    }
    if (dropNotice) {
        banners.push_back({.kind = BannerState::Kind::dropNotice,
                           .symbol = "info-fill",
                           .symbolColour = {Token::accentText},
                           .lines = {{.key = "message", .text = *dropNotice}},
                           .background = {Token::accentBg},
                           .line = {Token::accentLine},
                           .dismissAccessibleName = "Dismiss notice"});
    }
    return banners;
}

DropTargetLook dropZoneLook(bool highlighted) {
    if (highlighted) {
        return {.fill = {Token::accentBg},
                .stroke = {Token::accent},
                .strokeWidth = 2,
                .dashed = true,
                .symbolColour = {Token::accentText},
                .textColour = {Token::text}};
    }
    return {.fill = {Token::subtle},
            .stroke = {Token::cardLine},
            .strokeWidth = 1,
            .dashed = false,
            .symbolColour = {Token::text4},
            .textColour = {Token::text}};
}

DropTargetLook dropRowLook(bool highlighted) {
    if (highlighted) {
        return {.fill = {Token::accentBg},
                .stroke = {Token::accent},
                .strokeWidth = 1.5,
                .dashed = true,
                .symbolColour = {Token::accentText},
                .textColour = {Token::accentText}};
    }
    return {.fill = {std::nullopt},
            .stroke = {Token::line},
            .strokeWidth = 1,
            .dashed = true,
            .symbolColour = {Token::text4},
            .textColour = {Token::text3}};
}

} // namespace tessary
