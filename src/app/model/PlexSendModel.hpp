#pragma once

#include "Plex/PlexItem.hpp"
#include "Plex/PlexSendItem.hpp"
#include "Plex/PlexServerConfig.hpp"
#include "Platform/UUID.hpp"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace tessary {

class TessaryModel;

// The state and actions of the Send-to-Plex window: which configured server,
// which of its libraries and which show or film (the owner) of that library;
// the owner's folder on this computer read into its episodes and extras with
// the picture beside each; and the send of those pictures, with its progress
// and its stop.
//
// Lives on the main thread. Requests, keyring reads, the folder listing and the
// send run on the application model's workers; their results come back to the
// main thread and are applied only while they are still current (the load, the
// choice or the send that asked for them). Made with make(): a running send
// holds the model, so it finishes after its window has gone, and its stop action
// stays registered with the application model (which counts it as busy work)
// until then.
class PlexSendModel final : public QObject, public std::enable_shared_from_this<PlexSendModel> {
    Q_OBJECT

public:
    // One library of the current server, from its folder links.
    struct Library {
        std::string key;
        std::string title;
        // "movie" for a film library; every other type is read as a show library.
        std::string type;

        [[nodiscard]] bool isFilmLibrary() const noexcept { return type == "movie"; }
        bool operator==(const Library&) const = default;
    };

    // The state of the owner list.
    struct Listing {
        struct Failed {
            std::string message;
            bool operator==(const Failed&) const = default;
        };
        // Nothing listed.
        struct Idle {
            bool operator==(const Idle&) const = default;
        };
        // A request is under way.
        struct Loading {
            bool operator==(const Loading&) const = default;
        };
        // owners() holds the answer.
        struct Loaded {
            bool operator==(const Loaded&) const = default;
        };

        std::variant<Failed, Idle, Loading, Loaded> value = Idle{};

        [[nodiscard]] static Listing failed(std::string message) { return {Failed{std::move(message)}}; }
        [[nodiscard]] static Listing idle() { return {Idle{}}; }
        [[nodiscard]] static Listing loading() { return {Loading{}}; }
        [[nodiscard]] static Listing loaded() { return {Loaded{}}; }
        [[nodiscard]] bool isIdle() const noexcept { return std::holds_alternative<Idle>(value); }
        [[nodiscard]] bool isLoading() const noexcept { return std::holds_alternative<Loading>(value); }
        [[nodiscard]] bool isLoaded() const noexcept { return std::holds_alternative<Loaded>(value); }
        [[nodiscard]] const std::string* failure() const noexcept {
            const auto* failed = std::get_if<Failed>(&value);
            return failed ? &failed->message : nullptr;
        }
        bool operator==(const Listing&) const = default;
    };

    [[nodiscard]] static std::shared_ptr<PlexSendModel> make();
    ~PlexSendModel() override;
    PlexSendModel(const PlexSendModel&) = delete;
    PlexSendModel& operator=(const PlexSendModel&) = delete;

    // --- Choosing the server and the library (plain writes; the window reloads)
    [[nodiscard]] const std::optional<std::string>& serverID() const noexcept { return serverID_; }
    void setServerID(std::optional<std::string> id);
    [[nodiscard]] const std::optional<std::string>& libraryKey() const noexcept { return libraryKey_; }
    void setLibraryKey(std::optional<std::string> key);

    // The configured server of serverID, else the first configured one.
    [[nodiscard]] std::optional<PlexServerConfig> server(const TessaryModel& model) const;
    // One library per distinct library key of the server's links, in order, the
    // first link giving its title and type.
    [[nodiscard]] static std::vector<Library> libraries(const std::optional<PlexServerConfig>& of);
    // The library of libraryKey among those, else the first; none for an empty list.
    [[nodiscard]] std::optional<Library> currentLibrary(const std::vector<Library>& among) const;

    // --- The owner list
    // Sorted by title as a file manager sorts names (untitled first), stably.
    [[nodiscard]] const std::vector<PlexItem>& owners() const noexcept { return owners_; }
    [[nodiscard]] const Listing& listing() const noexcept { return listing_; }
    [[nodiscard]] const std::string& search() const noexcept { return search_; }
    void setSearch(std::string text);
    // The owners whose title contains the search, trimmed of spaces and tabs, in
    // any letter case; every owner when it is blank.
    [[nodiscard]] std::vector<PlexItem> shownOwners() const;
    // The same as positions in owners(), kept until the owners or the search change.
    [[nodiscard]] const std::vector<std::size_t>& shownOwnerIndexes() const;
    // Forgets the chosen owner, then lists the current library's owners. Returns
    // at once; a later load supersedes it, and a superseded load applies nothing.
    void loadOwners(TessaryModel& model);
    // The running load applies nothing (its window has gone).
    void stopLoading();

    // --- The chosen owner and its folder
    [[nodiscard]] const std::optional<std::string>& selectedKey() const noexcept { return selectedKey_; }
    [[nodiscard]] const std::string& ownerTitle() const noexcept { return ownerTitle_; }
    [[nodiscard]] const std::optional<std::filesystem::path>& localFolder() const noexcept { return localFolder_; }
    [[nodiscard]] const std::vector<PlexSendItem>& items() const noexcept { return items_; }
    [[nodiscard]] bool isReading() const noexcept { return isReading_; }
    [[nodiscard]] const std::optional<std::string>& status() const noexcept { return status_; }
    // Chooses the owner with that rating key and lists its folder; nothing while
    // a send runs. Returns at once.
    void choose(const std::optional<std::string>& key, TessaryModel& model);
    // The items with a picture.
    [[nodiscard]] std::size_t withPicture() const;

    // --- Sending
    [[nodiscard]] bool isSending() const noexcept { return isSending_; }
    // The items with a picture whose outcome is no longer waiting.
    [[nodiscard]] std::size_t finished() const;
    // Sends the pictures of the chosen owner's items to the current server;
    // nothing while a send runs or before a listing. Returns at once.
    void send(TessaryModel& model);
    // Asks the running send to stop; harmless when none runs.
    void stopSending();
    // The registration of the running send with the application model, if any.
    [[nodiscard]] const std::optional<UUID>& sendRegistrationID() const noexcept { return sendRegistrationID_; }

    // The texts this model writes.
    [[nodiscard]] static std::string noTokenText(const std::optional<PlexServerConfig>& server);
    [[nodiscard]] static std::string noLongerListedText(const std::string& ownerTitle);
    [[nodiscard]] static std::string outsideFoldersText(const std::string& ownerTitle);
    [[nodiscard]] static std::string chooseLocalFolderText(const std::string& libraryTitle);
    [[nodiscard]] static std::string emptyFolderText(bool filmLibrary);

signals:
    // The owners, the listing or the search changed: shownOwners() may differ.
    void ownersChanged();
    // Any other observed state changed.
    void changed();

private:
    PlexSendModel() = default;

    struct ChooseResult;
    void reset();
    void cancelChoosing();
    void endSendRegistration();
    void startSend(TessaryModel& model, const std::string& baseURL, const std::string& token);
    void applyChoice(std::uint64_t generation, ChooseResult result);
    void applySendReport(const UUID& send, std::string status, std::vector<PlexSendItem> items);
    void finishSend(const UUID& send, std::vector<PlexSendItem> items);

    void setOwners(std::vector<PlexItem> owners, std::vector<std::string> foldedTitles);
    void setListing(Listing listing);
    void setSelectedKey(std::optional<std::string> key);
    void setOwnerTitle(std::string title);
    void setLocalFolder(std::optional<std::filesystem::path> folder);
    void setItems(std::vector<PlexSendItem> items);
    void setReading(bool value);
    void setStatus(std::optional<std::string> status);
    void setSending(bool value);

    std::optional<std::string> serverID_;
    std::optional<std::string> libraryKey_;
    std::vector<PlexItem> owners_;
    // Each owner's title lowercased, for the search.
    std::vector<std::string> foldedTitles_;
    Listing listing_;
    std::string search_;
    mutable std::optional<std::vector<std::size_t>> shownIndexes_;
    std::optional<std::string> selectedKey_;
    std::string ownerTitle_;
    std::optional<std::filesystem::path> localFolder_;
    std::vector<PlexSendItem> items_;
    bool isReading_ = false;
    std::optional<std::string> status_;
    bool isSending_ = false;

    // Not observed.
    std::optional<PlexItem> owner_;
    std::optional<std::string> ownerFolder_;
    std::optional<PlexFolderLink> link_;
    // Each load, choice and send start makes the earlier ones stale.
    std::uint64_t loadGeneration_ = 0;
    std::uint64_t chooseGeneration_ = 0;
    std::shared_ptr<std::stop_source> loadStop_;
    std::shared_ptr<std::stop_source> chooseStop_;
    std::shared_ptr<std::stop_source> sendStop_;
    // The send whose reports are applied; absent once it ended or was reset away.
    std::optional<UUID> currentSend_;
    // A send waiting for its token, by number; a choice or a reload drops it.
    std::uint64_t sendStartCounter_ = 0;
    std::optional<std::uint64_t> pendingSendStart_;
    QPointer<TessaryModel> registeredModel_;
    std::optional<UUID> sendRegistrationID_;
};

} // namespace tessary
