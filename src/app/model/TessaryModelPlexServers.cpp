// The Plex servers of the settings: their tokens in the keyring, the network
// search, adding, checking, re-addressing and removing a server, and the links
// of its library folders to folders on this computer.
#include "model/TessaryModel.hpp"

#include <QPointer>

#include "Credentials/KeychainKeyStore.hpp"
#include "Model/LocalFileAccessGateway.hpp"
#include "Network/CurlTransport.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexClient.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexPaths.hpp"
#include "Plex/PlexServerInfo.hpp"

#include <algorithm>
#include <mutex>

namespace tessary {

namespace {

using TokenStores = std::function<std::unique_ptr<KeyStore>(const std::string&)>;

// Shown when a search ends normally with an empty list; a search that breaks off shows its own
// failure sentence instead.
constexpr const char* noServerAnswered = "No Plex servers answered on this network. Add one by its address instead.";

// Tokens and addresses pass through here before use, so a pasted " abc\n" counts as "abc".
std::string trimmed(std::string_view text) { return Text::trimmingWhitespaceAndNewlines(text); }

// Blocks on the keyring.
std::optional<std::string> readToken(const TokenStores& stores, const std::string& serverID) {
    // A missing store, a missing value and a value of only whitespace all end as nullopt, so a
    // token returned from here is never empty and callers need to test only the optional.
    try {
        const auto store = stores(serverID);
        const auto value = store ? store->readKey() : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        std::string token = trimmed(*value);
        return token.empty() ? std::nullopt : std::optional(std::move(token));
    } catch (const std::exception&) {
        // An identifier the keyring cannot name has no token.
        return std::nullopt;
    }
}

// Stores the token, or removes it when empty; the keyring's sentence when it refused.
std::optional<std::string> writeToken(const TokenStores& stores, const std::string& serverID,
                                      const std::string& token) {
    // nullopt means there is no refusal to report, the reverse of readToken, where it means there
    // is no token.
    try {
        const auto store = stores(serverID);
        if (!store) {
            return std::nullopt;
        }
        if (token.empty()) {
            store->deleteKey();
        } else {
            store->writeKey(token);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        return describe(error).sentence;
    }
}

} // namespace

// What a server said when asked who it is and for its libraries, or why it could not be asked.
struct TessaryModel::PlexServerAnswer {
    // When this is set, the other two fields hold only their defaults: askPlexServer fills either
    // the failure or both the info and the libraries.
    std::optional<std::string> failure;
    PlexServerInfo info;
    std::vector<PlexLibrary> libraries;
};

// The jobs below copy the token factory and the transport from the members set here, so this has
// to run before them. With an empty std::function as factory, the call in readToken would throw,
// and its catch would make that look like a server without a token.
void TessaryModel::buildPlexServices(TessaryModelSetup& setup) {
    // A factory handed in by the setup wins. The default one keeps one keyring entry per server:
    // server "abc" has its token under "Plex token abc". The name is the only way back to the
    // entry, so with another prefix the tokens already stored would no longer be found.
    plexTokenStore_ = setup.plexTokenStore ? setup.plexTokenStore : [](const std::string& serverID) {
        return std::unique_ptr<KeyStore>(std::make_unique<KeychainKeyStore>(
            std::string(KeychainKeyStore::defaultService), "Plex token " + serverID));
    };
    // Plex answers come back as they are, redirects included, so that a token
    // never follows one to another host.
    plexTransport_ =
        setup.transport ? setup.transport : std::make_shared<CurlTransport>(PlexClient::transportOptions());
    plexDiscoveryOptions_ = setup.plexDiscovery;
    plexDiscoveryTimeout_ = setup.plexDiscoveryTimeout;
    plexVolumesRoots_ = setup.plexVolumesRoots;
    plexRetryDelays_ = setup.plexRetryDelays;
}

const std::vector<std::filesystem::path>& TessaryModel::plexVolumesRoots() {
    // Filled on first need and kept from then on. The test is for a value, not for content, so an
    // empty list given by the setup stays empty. Jobs take the roots in their capture lists, which
    // are evaluated before the job starts, so the worker never fills this member itself.
    if (!plexVolumesRoots_) {
        plexVolumesRoots_ = VolumeRoot::mountFolders();
    }
    return *plexVolumesRoots_;
}

// Reads on the calling thread and so blocks it, unlike the other reads here, which happen inside
// jobs.
std::optional<std::string> TessaryModel::plexToken(const std::string& serverID) const {
    return readToken(plexTokenStore_, serverID);
}

void TessaryModel::setPlexToken(const std::string& token, const std::string& serverID) {
    // Trimmed once, up front, so that the keyring and the draft shown afterwards hold the same
    // text. A token of only spaces becomes empty and therefore removes the stored one.
    std::string clean = trimmed(token);
    const auto stores = plexTokenStore_;
    work_->run(
        *plexKeyring_,
        [stores, serverID, clean](std::stop_token) { return writeToken(stores, serverID, clean); },
        [this, serverID, clean](const std::optional<std::string>& failure) {
            applyPlexTokenStored(serverID, clean, failure);
        });
}

// A refusal stays visible on the server: a token that only the field holds
// would make every later send fail for want of one.
void TessaryModel::applyPlexTokenStored(const std::string& serverID, const std::string& trimmedToken,
                                        const std::optional<std::string>& failure) {
    // Works on a copy and hands it to the setter, which needs the old value still in place to tell
    // whether anything changed.
    auto drafts = plexTokenDrafts_;
    drafts[serverID] = trimmedToken;
    setPlexTokenDrafts(std::move(drafts));
    // On success the failure is nullopt, which also clears an older result such as "Connected":
    // that one was reached with the previous token.
    setPlexCheckResult(serverID, failure);
}

void TessaryModel::findPlexServers() {
    // The flag goes up before the job starts, and both endings below take it down. An ending that
    // left it up would show the search as running forever.
    setFindingPlex(true);
    setPlexProblem(std::nullopt);
    work_->run(
        *waiting_, {},
        [options = plexDiscoveryOptions_, timeout = plexDiscoveryTimeout_](std::stop_token stop) {
            return PlexDiscovery::find(timeout, options, std::move(stop));
        },
        [this](std::vector<PlexFoundServer> found) {
            // Read before the move on the next line, after which the list can no longer be asked
            // whether it was empty.
            const bool none = found.empty();
            setPlexFoundServers(std::move(found));
            setFindingPlex(false);
            if (none) {
                setPlexProblem(noServerAnswered);
            }
        },
        [this](const JobFailure& failure) {
            setFindingPlex(false);
            // A stopped job carries no failure, so it ends the search without a sentence.
            if (failure) setPlexProblem(failure->sentence);
        });
}

void TessaryModel::addPlexServer(const std::string& address) {
    setPlexProblem(std::nullopt);
    // A token typed for this add takes precedence and needs no keyring read, so the add goes on at
    // once.
    if (std::string token = trimmed(plexTokenDraft_); !token.empty()) {
        addPlexServerWithToken(address, token);
        return;
    }
    // Without a token of its own, the first configured server's serves.
    std::vector<std::string> serverIDs;
    // The IDs are copied out here so that the job works on its own list and not on the settings.
    for (const auto& server : settings_->plexServers()) {
        serverIDs.push_back(server.id);
    }
    work_->run(
        *waiting_,
        [stores = plexTokenStore_, serverIDs](std::stop_token) -> std::optional<std::string> {
            // Servers without a readable token are passed over, in the order of the settings: with
            // none for the first, "t1" for the second and "t2" for the third, "t1" is used. If
            // none has one, addPlexServerWithToken receives nullopt and asks for a token.
            for (const auto& serverID : serverIDs) {
                if (auto token = readToken(stores, serverID)) {
                    return token;
                }
            }
            return std::nullopt;
        },
        [this, address](const std::optional<std::string>& token) { addPlexServerWithToken(address, token); });
}

void TessaryModel::addPlexServerWithToken(const std::string& address, const std::optional<std::string>& token) {
    // The missing token is reported before the address is looked at, so a user lacking both hears
    // about the token first.
    if (!token) {
        setPlexProblem("Paste your Plex token first.");
        return;
    }
    const std::string typed = trimmed(address);
    const auto baseURL = PlexClient::baseURL(typed);
    if (!baseURL) {
        setPlexProblem(PlexError::badAddress(typed).errorDescription());
        return;
    }
    // Raised only after both checks, so the returns above need not lower it. From here on each
    // ending has to: a refused answer, plexAddFailed, or the last step of storeAddedPlexServer.
    setAddingPlex(true);
    work_->run(
        *waiting_, {},
        [baseURL = *baseURL, token = *token, transport = plexTransport_](std::stop_token stop) {
            return askPlexServer(baseURL, token, transport, stop);
        },
        [this, typed, token = *token](const PlexServerAnswer& answer) {
            // The server's own refusal arrives here as an ordinary answer, because askPlexServer
            // turns exceptions into a sentence; the failure handler below is for the job itself.
            if (answer.failure) {
                setPlexProblem(answer.failure);
                setAddingPlex(false);
                return;
            }
            // The address is passed on as typed, not as the base URL made from it; checkPlexServer
            // derives the base URL anew each time. The adding flag stays up, since a second job
            // follows.
            storeAddedPlexServer(typed, token, answer);
        },
        [this](const JobFailure& failure) { plexAddFailed(failure); });
}

// The add ends as a refused one: its sentence shows where the tab shows its problems.
void TessaryModel::plexAddFailed(const JobFailure& failure) {
    if (failure) setPlexProblem(failure->sentence);
    setAddingPlex(false);
}

void TessaryModel::storeAddedPlexServer(const std::string& address, const std::string& token,
                                        const PlexServerAnswer& answer) {
    // The server's own identifier is the key for its settings entry, its token and its check
    // result. Adding a known server again, even by another address, therefore updates its entry
    // instead of making a second one.
    const std::string serverID = answer.info.machineIdentifier;
    const auto old = findPlexServer(serverID);
    // Copied, because the job runs while the settings list may be replaced, which would leave an
    // iterator into it dangling.
    const auto oldLinks = old != settings_->plexServers().end() ? old->folders : std::vector<PlexFolderLink>{};
    struct Stored {
        PlexFolderGuesses guesses;
        std::optional<std::string> failure;
    };
    // The folder guesses, then the token's store, in this order.
    work_->run(
        *plexKeyring_, {},
        [libraries = answer.libraries, oldLinks, roots = plexVolumesRoots(), stores = plexTokenStore_, serverID,
         token](std::stop_token) {
            Stored stored;
            (void)linkPlexFolders(libraries, oldLinks, [&](const std::string& serverPath) {
                // This pass is run only for its guesses, and the links it builds are dropped. The
                // callback is called just for folders without a kept local path, and the
                // assignment both records the guess and returns it. The real links are built later
                // from the settings as they are then.
                return stored.guesses[serverPath] = guessPlexFolder(serverPath, roots);
            });
            // A refusal does not stop the add: the server is still saved, and the sentence becomes
            // its check result.
            stored.failure = writeToken(stores, serverID, token);
            return stored;
        },
        [this, address, token, answer, serverID](const Stored& stored) {
            applyPlexTokenStored(serverID, token, stored.failure);
            // Read again instead of using oldLinks: the user may have linked a folder or removed a
            // server while the job ran, and the newer state has to win.
            auto servers = settings_->plexServers();
            const auto existing = std::ranges::find(servers, serverID, &PlexServerConfig::id);
            const auto keeping = existing != servers.end() ? existing->folders : std::vector<PlexFolderLink>{};
            PlexServerConfig server{
                .id = serverID,
                .name = answer.info.name,
                .address = address,
                .folders = linkPlexFolders(answer.libraries, keeping,
                                           [&](const std::string& serverPath) {
                                               // A folder that still had a local path when the job
                                               // began was never guessed. If it was unlinked in the
                                               // meantime, it is not in the map and stays unlinked.
                                               const auto guess = stored.guesses.find(serverPath);
                                               return guess != stored.guesses.end() ? guess->second : std::nullopt;
                                           }),
            };
            // Replacing in place keeps the server's position, which matters because addPlexServer
            // borrows the first token it finds in list order.
            if (existing != servers.end()) {
                *existing = std::move(server);
            } else {
                servers.push_back(std::move(server));
            }
            settings_->setPlexServers(std::move(servers));
            // The drafts are emptied only now, so after a refused add the typed address and token
            // are still there to correct.
            setPlexAddressDraft({});
            setPlexTokenDraft({});
            auto found = plexFoundServers_;
            // The server is configured now, so it no longer belongs among the search results
            // offered for adding.
            std::erase_if(found, [&](const PlexFoundServer& each) { return each.machineIdentifier == serverID; });
            setPlexFoundServers(std::move(found));
            setAddingPlex(false);
        },
        [this](const JobFailure& failure) { plexAddFailed(failure); });
}

void TessaryModel::checkPlexServer(const std::string& serverID) {
    const auto server = findPlexServer(serverID);
    if (server == settings_->plexServers().end()) {
        return;
    }
    // The address is captured as it is now; one typed while the check runs counts only from the
    // next check.
    work_->run(
        *waiting_, {},
        [this, stores = plexTokenStore_, transport = plexTransport_, serverID,
         address = server->address](std::stop_token stop) {
            // A missing token or a bad address is returned as an answer with a failure, so both
            // reach applyPlexCheck like a server's refusal. They return before "Checking…" is
            // queued and go straight to their sentence.
            const auto token = readToken(stores, serverID);
            if (!token) {
                return PlexServerAnswer{.failure = "Paste this server's Plex token."};
            }
            const auto baseURL = PlexClient::baseURL(address);
            if (!baseURL) {
                return PlexServerAnswer{.failure = PlexError::badAddress(address).errorDescription()};
            }
            // Shown while the server is asked; the answer, queued after it, replaces it.
            QMetaObject::invokeMethod(
                this,
                [this, serverID] {
                    // This runs later, on the model's thread, and the server may have been removed
                    // by then; without the test a result would be kept for a server no longer in
                    // the list.
                    if (findPlexServer(serverID) != settings_->plexServers().end()) {
                        setPlexCheckResult(serverID, "Checking\u2026");
                    }
                },
                Qt::QueuedConnection);
            return askPlexServer(*baseURL, *token, transport, stop);
        },
        [this, serverID](const PlexServerAnswer& answer) { applyPlexCheck(serverID, answer); },
        [this, serverID](const JobFailure& failure) { plexCheckFailed(serverID, failure); });
}

// The check ends with the failure as its result, in place of "Checking…"; a
// stopped one with none.
void TessaryModel::plexCheckFailed(const std::string& serverID, const JobFailure& failure) {
    if (findPlexServer(serverID) != settings_->plexServers().end()) {
        setPlexCheckResult(serverID, failure ? std::optional(failure->sentence) : std::nullopt);
    }
}

// A server that answers is renamed and relinked even when the address now
// reaches another machine; the check result says so.
void TessaryModel::applyPlexCheck(const std::string& serverID, const PlexServerAnswer& answer) {
    if (answer.failure) {
        setPlexCheckResult(serverID, answer.failure);
        return;
    }
    // The server may have been removed while it was being asked.
    const auto server = findPlexServer(serverID);
    if (server == settings_->plexServers().end()) {
        return;
    }
    // The name is saved at once, without waiting for the folder guesses, so it stays even if the
    // job below fails.
    changePlexServer(serverID, [&](PlexServerConfig& each) { each.name = answer.info.name; });
    // Looked up afresh, because changePlexServer has just assigned a new list and the iterator
    // above must not be used any more. It does find the server: its presence was tested above and
    // only its name has changed.
    const auto snapshot = findPlexServer(serverID)->folders;
    work_->run(
        *waiting_, {},
        [libraries = answer.libraries, snapshot, roots = plexVolumesRoots()](std::stop_token) {
            // As in storeAddedPlexServer, the guesses are gathered in the job and the links are
            // built afterwards, so that the file system is not searched on the model's thread.
            PlexFolderGuesses guesses;
            (void)linkPlexFolders(libraries, snapshot, [&](const std::string& serverPath) {
                return guesses[serverPath] = guessPlexFolder(serverPath, roots);
            });
            return guesses;
        },
        [this, serverID, answer](const PlexFolderGuesses& guesses) {
            const auto current = findPlexServer(serverID);
            if (current == settings_->plexServers().end()) {
                return;
            }
            // Built on the folders as they are now, not on the snapshot. If "/data/tv" was guessed
            // as "/mnt/a" but the user chose "/mnt/b" during the job, the link keeps "/mnt/b".
            auto links = linkPlexFolders(answer.libraries, current->folders, [&](const std::string& serverPath) {
                const auto guess = guesses.find(serverPath);
                return guess != guesses.end() ? guess->second : std::nullopt;
            });
            changePlexServer(serverID, [&](PlexServerConfig& each) { each.folders = std::move(links); });
            // The entry keeps its ID even when another machine answered, since the token and the
            // check result are filed under it.
            setPlexCheckResult(serverID, answer.info.machineIdentifier == serverID
                                             ? "Connected"
                                             : "Connected, but this address is now a different Plex server.");
        },
        [this, serverID](const JobFailure& failure) { plexCheckFailed(serverID, failure); });
}

void TessaryModel::removePlexServer(const std::string& serverID) {
    // The settings change first, so the server disappears without waiting for the keyring. Its
    // folder links go with it, being part of the entry.
    auto servers = settings_->plexServers();
    std::erase_if(servers, [&](const PlexServerConfig& each) { return each.id == serverID; });
    settings_->setPlexServers(std::move(servers));
    work_->run(
        *plexKeyring_,
        [stores = plexTokenStore_, serverID](std::stop_token) {
            // The server is gone: a token the keyring keeps has no one to show it to.
            (void)writeToken(stores, serverID, {});
            return true;
        },
        [this, serverID](bool) {
            // The draft and the check result are kept outside the settings, by server ID, so they
            // have to be cleared separately.
            auto drafts = plexTokenDrafts_;
            drafts.erase(serverID);
            setPlexTokenDrafts(std::move(drafts));
            setPlexCheckResult(serverID, std::nullopt);
        });
}

void TessaryModel::setPlexAddress(const std::string& address, const std::string& serverID) {
    if (findPlexServer(serverID) == settings_->plexServers().end()) {
        return;
    }
    changePlexServer(serverID, [&](PlexServerConfig& each) { each.address = trimmed(address); });
    // The old result spoke of the old address. The token is left alone, as it is filed by server
    // and not by address.
    setPlexCheckResult(serverID, std::nullopt);
}

void TessaryModel::setPlexLocalFolder(std::optional<std::string> path, const std::string& serverID,
                                      const std::string& linkID) {
    const auto server = findPlexServer(serverID);
    // Both are tested before the change, because the lambda below dereferences what find_if
    // returns without looking. A nullopt path unlinks the folder, but the next check or add of the
    // server guesses for it again, as linkPlexFolders treats it as not linked.
    if (server == settings_->plexServers().end() ||
        std::ranges::none_of(server->folders, [&](const PlexFolderLink& link) { return link.id() == linkID; })) {
        return;
    }
    changePlexServer(serverID, [&](PlexServerConfig& each) {
        std::ranges::find_if(each.folders, [&](const PlexFolderLink& link) { return link.id() == linkID; })
            ->localPath = std::move(path);
    });
}

void TessaryModel::choosePlexLocalFolder(const std::string& serverID, const std::string& linkID) {
    // Points into the settings list and is used only until the request is built. The callback gets
    // the two IDs instead, since the list may have been replaced by the time it runs.
    const PlexFolderLink* link = nullptr;
    if (const auto server = findPlexServer(serverID); server != settings_->plexServers().end()) {
        const auto found =
            std::ranges::find_if(server->folders, [&](const PlexFolderLink& each) { return each.id() == linkID; });
        link = found != server->folders.end() ? &*found : nullptr;
    }
    FilePickerRequest request{
        .message = "Choose the folder on this computer that Plex calls " +
                   (link ? link->serverPath : std::string("this library's folder")) + ".",
        .choose = FilePickerRequest::Choose::folder,
        .prompt = "Choose",
    };
    // An already linked folder is where the panel starts; otherwise no start folder is set.
    if (link && link->localPath && !link->localPath->empty()) {
        request.startFolder = std::filesystem::path(*link->localPath);
    }
    if (!filePicker_) {
        return;
    }
    // The panel may answer after the servers have changed, or after the model is gone.
    QPointer<TessaryModel> self(this);
    filePicker_->pick(request, [self, serverID, linkID](std::optional<std::filesystem::path> chosen) {
        // An answer without a folder must stop here: passed on, nullopt would unlink the folder.
        if (self && chosen) {
            self->setPlexLocalFolder(VolumeRoot::standardized(*chosen).string(), serverID, linkID);
        }
    });
}

std::vector<PlexFolderLink> TessaryModel::plexFolderLinks(const std::vector<PlexLibrary>& from,
                                                          const std::vector<PlexFolderLink>& keeping,
                                                          const std::vector<std::filesystem::path>& volumesRoots) {
    // Guesses while it builds, in one pass, so the caller waits for the file system. The jobs
    // above split the two steps instead.
    return linkPlexFolders(from, keeping,
                           [&](const std::string& serverPath) { return guessPlexFolder(serverPath, volumesRoots); });
}

std::vector<PlexFolderLink> TessaryModel::linkPlexFolders(
    const std::vector<PlexLibrary>& from, const std::vector<PlexFolderLink>& keeping,
    const std::function<std::optional<std::string>(const std::string&)>& guess) {
    // Only what the server lists now gets a link, so a folder it no longer has loses its link, and
    // the order is the server's.
    std::vector<PlexFolderLink> links;
    for (const auto& library : from) {
        // Only series and film libraries are linked; a music library, of type "artist", is
        // skipped.
        if (library.type != "show" && library.type != "movie") {
            continue;
        }
        for (const auto& location : library.locations) {
            PlexFolderLink link{.libraryKey = library.key,
                                .libraryTitle = library.title,
                                .libraryType = library.type,
                                .serverPath = location};
            // Matched by the server's path alone, so a link survives a renamed library while key,
            // title and type are refreshed. With "/data/tv" linked to "/mnt/tv" and "/data/new"
            // unknown, the first keeps "/mnt/tv" and only "/data/new" is guessed.
            const auto old = std::ranges::find(keeping, location, &PlexFolderLink::serverPath);
            if (old != keeping.end() && old->localPath && !old->localPath->empty()) {
                link.localPath = old->localPath;
            } else {
                link.localPath = guess(location);
            }
            links.push_back(std::move(link));
        }
    }
    return links;
}

std::optional<std::string> TessaryModel::guessPlexFolder(const std::string& serverPath,
                                                         const std::vector<std::filesystem::path>& volumesRoots) {
    return PlexPaths::guessLocalFolder(serverPath, volumesRoots, LocalFileAccessGateway{});
}

std::vector<PlexServerConfig>::const_iterator TessaryModel::findPlexServer(const std::string& serverID) const {
    // An unknown ID gives the list's end, which callers have to test for. The iterator holds only
    // until the settings are given a new list.
    return std::ranges::find(settings_->plexServers(), serverID, &PlexServerConfig::id);
}

// Saves the preferences, like every assignment of the server list.
void TessaryModel::changePlexServer(const std::string& serverID,
                                    const std::function<void(PlexServerConfig&)>& change) {
    // The change is made on a copy and then assigned, because the assignment is what saves. An
    // unknown ID returns before that and saves nothing.
    auto servers = settings_->plexServers();
    const auto found = std::ranges::find(servers, serverID, &PlexServerConfig::id);
    if (found == servers.end()) {
        return;
    }
    change(*found);
    settings_->setPlexServers(std::move(servers));
}

// --- Setters: an equal value signals nothing.

void TessaryModel::setPlexAddressDraft(std::string draft) {
    // This setter and those below share one signal, so a receiver cannot tell which value changed
    // and has to read them all again.
    if (plexAddressDraft_ != draft) {
        plexAddressDraft_ = std::move(draft);
        emit plexStateChanged();
    }
}
void TessaryModel::setPlexTokenDraft(std::string draft) {
    if (plexTokenDraft_ != draft) {
        plexTokenDraft_ = std::move(draft);
        emit plexStateChanged();
    }
}
void TessaryModel::setPlexCheckResult(const std::string& serverID, std::optional<std::string> text) {
    const auto found = plexCheckResults_.find(serverID);
    // nullopt removes the entry instead of storing an empty text, and signals only if there was
    // one to remove.
    if (!text) {
        if (found != plexCheckResults_.end()) {
            plexCheckResults_.erase(found);
            emit plexStateChanged();
        }
        return;
    }
    if (found == plexCheckResults_.end() || found->second != *text) {
        plexCheckResults_[serverID] = std::move(*text);
        emit plexStateChanged();
    }
}
void TessaryModel::setPlexFoundServers(std::vector<PlexFoundServer> servers) {
    if (plexFoundServers_ != servers) {
        plexFoundServers_ = std::move(servers);
        emit plexStateChanged();
    }
}
void TessaryModel::setFindingPlex(bool value) {
    if (isFindingPlex_ != value) {
        isFindingPlex_ = value;
        emit plexStateChanged();
    }
}
void TessaryModel::setAddingPlex(bool value) {
    if (isAddingPlex_ != value) {
        isAddingPlex_ = value;
        emit plexStateChanged();
    }
}
void TessaryModel::setPlexProblem(std::optional<std::string> problem) {
    if (plexProblem_ != problem) {
        plexProblem_ = std::move(problem);
        emit plexStateChanged();
    }
}

TessaryModel::PlexServerAnswer TessaryModel::askPlexServer(const std::string& baseURL, const std::string& token,
                                                          std::shared_ptr<HTTPTransport> transport,
                                                          std::stop_token stop) {
    // Uses only its arguments, so a job can call it without touching the model. The client throws
    // on failure; here that becomes a sentence in the answer.
    try {
        const PlexClient client(baseURL, token, std::move(transport), std::move(stop));
        // Who the server is comes first, and if that fails the libraries are not asked for. If
        // only the libraries fail, the info is dropped too, so an answer is either complete or a
        // failure.
        auto info = client.serverInfo();
        auto libraries = client.libraries();
        return {.failure = std::nullopt, .info = std::move(info), .libraries = std::move(libraries)};
    } catch (const std::exception& error) {
        return {.failure = describe(error).sentence};
    }
}

} // namespace tessary
