#pragma once

#include "model/PlexSendModel.hpp"
#include "presenters/design/ColourTokens.hpp"

#include "Plex/PlexItem.hpp"
#include "Plex/PlexSendItem.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
class TessaryModel;
}

// The Send-to-Plex window's rules: what each region shows for the window's
// model and the application model. Symbols are named as the design system's
// symbol set names them.
namespace tessary::SendToPlexView {

// "serverID|libraryKey|number of configured servers"; a new key reloads the owner list.
[[nodiscard]] std::string loadKey(const std::optional<std::string>& serverID,
                                  const std::optional<std::string>& libraryKey, std::size_t serverCount);

// "2 episodes · 1 extra · 1 without a picture"; parts at 0 left out.
[[nodiscard]] std::string countsLine(const std::vector<PlexSendItem>& items);

// "film" for a film library, "show" otherwise (also without a library).
[[nodiscard]] std::string searchPlaceholder(const std::optional<PlexSendModel::Library>& library);
[[nodiscard]] std::string detailPlaceholder(const std::optional<PlexSendModel::Library>& library);

// The owner column under the search box.
struct OwnerColumn {
    enum class Shows { spinner, failure, message, list };
    Shows shows = Shows::list;
    // The failure (in bad) or the empty-list message (in text3).
    std::string text;
    bool operator==(const OwnerColumn&) const = default;
};
[[nodiscard]] OwnerColumn ownerColumn(const PlexSendModel::Listing& listing, const std::string& search,
                                      std::size_t shownCount);

// One row of the owner list.
struct OwnerRow {
    std::string title;
    // The year as plain digits; empty when unknown.
    std::string year;
    bool selected = false;
    bool operator==(const OwnerRow&) const = default;
};
[[nodiscard]] OwnerRow ownerRow(const PlexItem& owner, const std::optional<std::string>& selectedKey);

// One row of the item list.
struct ItemRow {
    std::string name;
    design::Token nameColour = design::Token::text;
    std::string symbol;
    design::Token symbolColour = design::Token::text4;
    // Under the name; absent for none.
    std::optional<std::string> message;
    // "Background" for an episode, "Picture" for an extra.
    std::string kindLabel;
    bool operator==(const ItemRow&) const = default;
};
[[nodiscard]] ItemRow itemRow(const PlexSendItem& item);

// The header's pickers.
struct Header {
    bool showsServerPicker = false;
    bool showsLibraryPicker = false;
    bool pickersEnabled = true;
    // Each server's id and name, in the stored order.
    std::vector<std::pair<std::string, std::string>> servers;
    std::string currentServerID;
    std::vector<PlexSendModel::Library> libraries;
    std::string currentLibraryKey;
    bool operator==(const Header&) const = default;
};
[[nodiscard]] Header header(const PlexSendModel& send, const TessaryModel& model);

// The detail pane.
struct Detail {
    // Nothing chosen: the placeholder instead of the rest.
    bool chosen = false;
    std::string placeholder;
    std::string title;
    // "Stop" in place of "Send to Plex".
    bool showsStop = false;
    bool sendEnabled = false;
    std::optional<std::string> folderLine;
    std::optional<std::string> countsLine;
    // finished out of withPicture, while sending.
    std::optional<std::pair<std::size_t, std::size_t>> progress;
    std::optional<std::string> status;
    // "Reading the folder…" in place of the item list.
    bool reading = false;
    bool ownerRowsEnabled = true;
    bool operator==(const Detail&) const = default;
};
[[nodiscard]] Detail detail(const PlexSendModel& send, const std::optional<PlexSendModel::Library>& library);

// The current library of the current server, as the placeholders read it.
[[nodiscard]] std::optional<PlexSendModel::Library> currentLibrary(const PlexSendModel& send,
                                                                   const TessaryModel& model);

inline constexpr const char* title = "Send to Plex";
inline constexpr const char* subtitle =
    "Episodes' backgrounds and extras' pictures, from the pictures saved beside each file. For files saved on this "
    "computer and copied to the server afterwards.";
inline constexpr const char* noServersText = "Add your Plex server in Settings \u2192 Plex first.";
inline constexpr const char* openSettingsTitle = "Open Plex Settings\u2026";
inline constexpr const char* readingText = "Reading the folder\u2026";

} // namespace tessary::SendToPlexView
