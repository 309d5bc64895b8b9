/*
 * Builds the settings window's tab bar by walking the tab enumeration, so a new tab gets its
 * button here without further changes.
 */
#include "presenters/settings/SettingsFrame.hpp"

namespace tessary::settings {

namespace {

const char* symbolOf(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::writing: return "sell";
    case SettingsTab::sources: return "language";
    case SettingsTab::plex: return "live_tv";
    }
    // Without a default case, compilers can warn when a new tab has no symbol.
    return "";
}

} // namespace

std::vector<TabButtonState> tabButtons(SettingsTab selected) {
    std::vector<TabButtonState> buttons;
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        buttons.push_back({.tab = tab,
                           .title = std::string(rawValue(tab)),
                           .symbol = symbolOf(tab),
                           .selected = tab == selected});
    }
    return buttons;
}

} // namespace tessary::settings
