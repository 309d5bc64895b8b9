#pragma once

#include "presenters/design/ColourTokens.hpp"

#include "Plex/PlexFoundServer.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {
class TessaryModel;
}

// The settings' Plex tab: the intro card, one card per configured server with
// its library folders, and the add-server card. Symbols are named as the design
// names them ("checkmark.circle.fill"); the widgets map them to drawn symbols.
namespace tessary::plextab {

inline constexpr std::string_view introTitle = "Plex";
inline constexpr std::string_view introText =
    "Plex can't read two kinds of picture from files: an extra's picture (it shows a frame from the video) and an "
    "episode's own background (it shows the show's). So when Tessary saves an extra or alternative version with a "
    "picture, or an episode with a still, it sends that picture to each server below whose folders hold the file. "
    "An episode's own backdrop, else its still, becomes its background. For files saved somewhere else and copied "
    "to the server afterwards, File \u2192 Send to Plex sends a whole show or film.";
inline constexpr std::string_view addCardTitle = "Add a Plex server";
inline constexpr std::string_view addressPlaceholder = "Address, like 192.168.1.20 or plex-server.local";
inline constexpr std::string_view tokenHelp =
    "To find your token, open any item's \u22ef menu in Plex Web, choose Get Info, then View XML: the token is the "
    "X-Plex-Token in the address. It's kept in your keyring.";
inline constexpr std::string_view checkingText = "Checking\u2026";
inline constexpr std::string_view connectedText = "Connected";
inline constexpr std::string_view noLibrariesText = "This server has no TV or film libraries.";
inline constexpr std::string_view chooseFolderText = "Choose this folder on this computer";

// "Plex token" while no server is configured; afterwards the empty field means
// "use a token already given".
[[nodiscard]] std::string tokenPlaceholder(std::size_t configuredServers);

// A button that runs something: a spinner replaces its symbol while busy.
struct ActionButtonView {
    bool enabled = true;
    bool busy = false;
    bool operator==(const ActionButtonView&) const = default;
};

struct FoundServerRowView {
    std::string id; // the machine identifier
    std::string name;
    std::string address;
    std::string addLabel; // help and accessible name: "Add " + name
    bool addEnabled = true;
    bool operator==(const FoundServerRowView&) const = default;
};

struct AddServerCardView {
    std::string tokenPlaceholder;
    ActionButtonView add;
    ActionButtonView find;
    std::vector<FoundServerRowView> found;
    std::optional<std::string> problem;
    bool operator==(const AddServerCardView&) const = default;
};

// What the add-server card reads of the model.
struct AddServerInputs {
    std::string_view addressDraft;
    std::size_t configuredServers = 0;
    bool isAdding = false;
    bool isFinding = false;
    const std::vector<PlexFoundServer>* found = nullptr;
    const std::optional<std::string>* problem = nullptr;
};

[[nodiscard]] AddServerCardView addServerCardView(const AddServerInputs& inputs);
[[nodiscard]] AddServerCardView addServerCardView(const TessaryModel& model);

// A server's check result: a symbol and the text, in one colour.
struct StatusLineView {
    std::string symbol;
    std::string text;
    design::Token colour = design::Token::text3;
    bool operator==(const StatusLineView&) const = default;
};

// Only the exact "Connected" counts as connected; "Checking…" waits; any other
// text (a different server answering included) is a failure.
[[nodiscard]] StatusLineView statusLine(const std::string& text);

struct FolderRowView {
    std::string id; // the link's id, which the model's folder operations take
    std::string librarySymbol; // "film" or "tv"
    std::string libraryTitle;
    std::string serverPath;
    // The folder on this computer, or the prompt to choose one (warnText).
    std::string localText;
    bool hasLocalFolder = false;
    std::string chooseHelp;
    bool operator==(const FolderRowView&) const = default;
};

[[nodiscard]] FolderRowView folderRow(const PlexFolderLink& link);

struct ServerCardView {
    std::string id;
    std::string title;
    std::string address;
    std::string token;
    ActionButtonView check;
    std::string removeHelp;
    std::optional<StatusLineView> status;
    bool showsNoLibraries = false;
    std::vector<FolderRowView> folders;
    bool operator==(const ServerCardView&) const = default;
};

[[nodiscard]] ServerCardView serverCardView(const PlexServerConfig& server,
                                            const std::map<std::string, std::string>& tokenDrafts,
                                            const std::map<std::string, std::string>& checkResults);

} // namespace tessary::plextab
