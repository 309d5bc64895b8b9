#pragma once

#include "model/TessarySettings.hpp"

#include <string>
#include <vector>

// The settings window's tab bar, without widgets.
namespace tessary::settings {

struct TabButtonState {
    SettingsTab tab = SettingsTab::writing;
    std::string title;  // the tab's raw value
    std::string symbol; // a symbol name of the design system
    bool selected = false;

    bool operator==(const TabButtonState&) const = default;
};

// One button per tab, in the tabs' order; the one the model holds is selected.
[[nodiscard]] std::vector<TabButtonState> tabButtons(SettingsTab selected);

} // namespace tessary::settings
