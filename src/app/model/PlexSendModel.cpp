/*
 * Lists the films or shows of a Plex library, finds the chosen one's folder on this computer and
 * sends the pictures of the files in it. Control runs from loadOwners to choose to send, and each
 * step needs what the one before it stored. Network, keyring and disk work runs in jobs started
 * through the application model, and their results come back to the main thread, where the members
 * are written. Since a stopped job may still deliver, loads and choices carry a generation number
 * and sends an id, and a result whose mark is no longer current is dropped. The setters at the end
 * emit a signal when a value really changes.
 */
#include "model/PlexSendModel.hpp"

#include "model/SystemLocale.hpp"
#include "model/TessaryModel.hpp"

#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/Error.hpp"
#include "Platform/Locale.hpp"
#include "Platform/Text.hpp"
#include "Plex/PlexClient.hpp"
#include "Plex/PlexFolderSender.hpp"
#include "Plex/PlexPaths.hpp"
#include "Plex/PlexSendList.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <QThread>

#include <algorithm>

namespace tessary {

namespace {

// The application model outlives every job it runs (its destructor joins them),
// so its transport is handed to the workers without owning it.
std::shared_ptr<HTTPTransport> borrowedPlexTransport(TessaryModel& model) {
    // The aliasing constructor with an empty owner gives a pointer that isn't null but has no
    // reference count, so the last copy to go on a worker deletes nothing.
    return {std::shared_ptr<HTTPTransport>{}, &model.plexTransport()};
}

// Takes the token in use so that the sentence is sanitised against it before it is shown. Errors
// caught around the client calls go through here.
std::string errorText(const std::exception& error, const std::string& token) {
    return TMDBRedaction::sanitiseText(describe(error).sentence, token);
}

// Titles and the search text both go through this, so they compare alike: "É" typed as one
// character or as E plus a combining accent ends as the same "é". An absent title becomes empty
// and matches no search but the empty one.
std::string folded(const std::optional<std::string>& title) {
    return title ? Text::lowercased(Text::nfc(*title)) : std::string();
}

// The folder a film's first file lies in, as the server names it.
std::optional<std::string> parentFolder(const std::string& path) {
    // "/films/Heat/Heat.mkv" gives "/films/Heat", and a bare "Heat.mkv" has no folder to give.
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    // For "/Heat.mkv" the slash is at 0 and the part before it would be empty, so the root is
    // named outright.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What a load hands back to the main thread.
struct LoadResult {
    // When this is set, the two lists are empty.
    std::optional<std::string> failure;
    std::vector<PlexItem> owners;
    // Runs parallel to owners: the entry at an index is the folded title of the owner at that
    // index.
    std::vector<std::string> foldedTitles;
};

} // namespace

// What a choice found, handed back to the main thread.
struct PlexSendModel::ChooseResult {
    // No token: the choice ends without a message.
    bool noClient = false;
    // Why the look-up gave no listing, to be shown as the status. It stays absent when owner is
    // set.
    std::optional<std::string> message;
    // The listing, when the folder was reached.
    std::optional<PlexItem> owner;
    // This and the fields below down to items are filled together with owner and mean nothing
    // without it.
    std::string ownerFolder;
    std::optional<PlexFolderLink> link;
    std::filesystem::path localFolder;
    std::vector<PlexSendItem> items;
    // Picks the wording when the folder turns out to hold nothing to list.
    bool filmLibrary = false;
};

std::shared_ptr<PlexSendModel> PlexSendModel::make() {
    // A shared_ptr has to own the model from the start: the jobs take weak_from_this(), and
    // startSend calls shared_from_this(), which throws without such an owner.
    return std::shared_ptr<PlexSendModel>(new PlexSendModel());
}

PlexSendModel::~PlexSendModel() {
    // Requests a stop without waiting. Jobs that hold the model weakly then find it gone and apply
    // nothing.
    for (const auto& stop : {loadStop_, chooseStop_, sendStop_}) {
        if (stop) {
            stop->request_stop();
        }
    }
    // A send still running when the application model stops its workers lets
    // its model go on the send's thread: the application model is going too.
    if (registeredModel_ && QThread::currentThread() == registeredModel_->thread()) {
        endSendRegistration();
    }
}

// --- Texts

std::string PlexSendModel::noTokenText(const std::optional<PlexServerConfig>& server) {
    return "There's no Plex token for " + (server ? server->name : std::string("this server")) +
           " in Settings \u2192 Plex.";
}

std::string PlexSendModel::noLongerListedText(const std::string& ownerTitle) {
    return "Plex no longer lists " + ownerTitle + ".";
}

std::string PlexSendModel::outsideFoldersText(const std::string& ownerTitle) {
    return "Plex keeps " + ownerTitle + " outside the folders in Settings \u2192 Plex.";
}

std::string PlexSendModel::chooseLocalFolderText(const std::string& libraryTitle) {
    return "Choose this computer's folder for " + libraryTitle + " in Settings \u2192 Plex first.";
}

std::string PlexSendModel::emptyFolderText(bool filmLibrary) {
    return filmLibrary ? "No extras or alternative versions in this film's folder."
                       : "No episodes or extras in this show's folder on this computer.";
}

// --- Server and library

void PlexSendModel::setServerID(std::optional<std::string> id) {
    // Stores the id and no more: the owners on show stay those of the previous server until
    // loadOwners is called, while server() answers with the new one at once.
    if (serverID_ != id) {
        serverID_ = std::move(id);
        emit changed();
    }
}

void PlexSendModel::setLibraryKey(std::optional<std::string> key) {
    // As with the server, the list is not reloaded here, so a change is followed by a call of
    // loadOwners.
    if (libraryKey_ != key) {
        libraryKey_ = std::move(key);
        emit changed();
    }
}

std::optional<PlexServerConfig> PlexSendModel::server(const TessaryModel& model) const {
    const auto& servers = model.settings().plexServers();
    if (servers.empty()) {
        return std::nullopt;
    }
    // An id that is no longer in the settings falls through to the first server. serverID_ is left
    // as it is, so the choice holds again if that server comes back.
    if (serverID_) {
        if (const auto found = std::ranges::find(servers, *serverID_, &PlexServerConfig::id); found != servers.end()) {
            return *found;
        }
    }
    return servers.front();
}

std::vector<PlexSendModel::Library> PlexSendModel::libraries(const std::optional<PlexServerConfig>& of) {
    std::vector<Library> found;
    if (!of) {
        return found;
    }
    // A library may have several folders, each with its own link. Links with the keys 1, 2, 1 give
    // the libraries 1 and 2, in that order, with title and type from the first link of each.
    for (const auto& link : of->folders) {
        if (std::ranges::find(found, link.libraryKey, &Library::key) == found.end()) {
            found.push_back({.key = link.libraryKey, .title = link.libraryTitle, .type = link.libraryType});
        }
    }
    return found;
}

std::optional<PlexSendModel::Library> PlexSendModel::currentLibrary(const std::vector<Library>& among) const {
    if (among.empty()) {
        return std::nullopt;
    }
    // Falls back like server(): a remembered key that this server doesn't have selects the first
    // library without forgetting the key.
    if (libraryKey_) {
        if (const auto found = std::ranges::find(among, *libraryKey_, &Library::key); found != among.end()) {
            return *found;
        }
    }
    return among.front();
}

// --- Owners

void PlexSendModel::setSearch(std::string text) {
    if (search_ != text) {
        search_ = std::move(text);
        // The filter is worked out again when the indexes are next asked for. The reset has to
        // come before the signal, or a listener would read the old result.
        shownIndexes_.reset();
        emit ownersChanged();
    }
}

const std::vector<std::size_t>& PlexSendModel::shownOwnerIndexes() const {
    // Computed on demand and kept until the search or the owners change. The returned reference
    // points into this cache, so it must not be held across either change.
    if (!shownIndexes_) {
        std::vector<std::size_t> shown;
        // Trimmed first, so a search of nothing but spaces counts as empty and shows the whole
        // list.
        const std::string needle = folded(Text::trimmingWhitespace(search_));
        if (needle.empty()) {
            shown.reserve(owners_.size());
            for (std::size_t index = 0; index < owners_.size(); ++index) {
                shown.push_back(index);
            }
        } else {
            // Matches anywhere in the title: "eat" finds "Heat". Indexes are gathered in rising
            // order, which keeps the sorting of owners_.
            for (std::size_t index = 0; index < foldedTitles_.size(); ++index) {
                if (foldedTitles_[index].find(needle) != std::string::npos) {
                    shown.push_back(index);
                }
            }
        }
        shownIndexes_ = std::move(shown);
    }
    return *shownIndexes_;
}

std::vector<PlexItem> PlexSendModel::shownOwners() const {
    std::vector<PlexItem> shown;
    // Each index is valid in owners_ because setOwners drops the cached indexes whenever it
    // replaces the list.
    for (const std::size_t index : shownOwnerIndexes()) {
        shown.push_back(owners_[index]);
    }
    return shown;
}

void PlexSendModel::loadOwners(TessaryModel& model) {
    // The old choice and send are ended before the list they came from is emptied, and the running
    // load is superseded before a new one takes its generation.
    reset();
    stopLoading();
    setOwners({}, {});
    const auto current = server(model);
    const auto found = libraries(current);
    const auto library = currentLibrary(found);
    // libraries() gives nothing without a server, so once a library is found, current holds a
    // value and may be dereferenced below.
    if (!library) {
        setListing(Listing::idle());
        return;
    }
    const auto base = PlexClient::baseURL(current->address);
    if (!base) {
        setListing(Listing::failed(noTokenText(current)));
        return;
    }
    // The token is read on the worker (the keyring blocks), so a missing one is
    // told after the listing has shown that it is loading.
    setListing(Listing::loading());
    // Taken after stopLoading() has raised the counter, so this load is the current one until the
    // next reload.
    const std::uint64_t generation = loadGeneration_;
    auto stop = std::make_shared<std::stop_source>();
    loadStop_ = stop;
    // A weak reference lets a closed window's model go while its load is still running.
    std::weak_ptr<PlexSendModel> weak = weak_from_this();
    TessaryModel* app = &model;
    model.runWindowWork(
        stop->get_token(),
        [app, serverConfig = *current, libraryKey = library->key, film = library->isFilmLibrary(), baseURL = *base,
         transport = borrowedPlexTransport(model)](std::stop_token jobStop) {
            LoadResult result;
            const auto token = app->plexToken(serverConfig.id);
            if (!token) {
                result.failure = noTokenText(serverConfig);
                return result;
            }
            try {
                const PlexClient client(baseURL, *token, transport, jobStop);
                auto answer =
                    client.allItems(libraryKey, film ? PlexClient::filmType : PlexClient::showType);
                // Sorted here, off the GUI thread: a library may hold many thousands.
                const Locale::StandardCollator collator(SystemLocale::current().collationTag);
                // The title is copied out beside its item, so the comparison has a plain string to
                // work on. An item without a title sorts as an empty one.
                std::vector<std::pair<std::string, PlexItem>> keyed;
                keyed.reserve(answer.size());
                for (auto& item : answer) {
                    std::string title = item.title.value_or("");
                    keyed.emplace_back(std::move(title), std::move(item));
                }
                // Stable, so items whose titles compare equal keep the order the server gave them.
                std::ranges::stable_sort(keyed, [&](const auto& a, const auto& b) {
                    return collator.compare(a.first, b.first) < 0;
                });
                for (auto& [title, item] : keyed) {
                    // The folded title must be taken before the item is moved away on the next
                    // line.
                    result.foldedTitles.push_back(folded(item.title));
                    result.owners.push_back(std::move(item));
                }
            } catch (const std::exception& error) {
                result.failure = errorText(error, *token);
                // The error may come after some rows were added, so both lists are emptied to keep
                // a failure free of half a listing.
                result.owners.clear();
                result.foldedTitles.clear();
            }
            return result;
        },
        [weak, generation](LoadResult result) {
            const auto self = weak.lock();
            // If load 4 is overtaken by load 5, the counter stands at 5 when the result of 4
            // arrives, and that result is dropped.
            if (!self || self->loadGeneration_ != generation) {
                return;
            }
            if (result.failure) {
                self->setListing(Listing::failed(std::move(*result.failure)));
                return;
            }
            // The owners go in before the state turns to loaded, so a listener told of the new
            // state finds the list already there.
            self->setOwners(std::move(result.owners), std::move(result.foldedTitles));
            self->setListing(Listing::loaded());
        },
        // A load that threw fails as one the server refused, with its sentence;
        // a stopped one was superseded or its window closed, and applies nothing.
        [weak, generation](const JobFailure& failure) {
            const auto self = weak.lock();
            if (failure && self && self->loadGeneration_ == generation) {
                self->setListing(Listing::failed(failure->sentence));
            }
        });
}

void PlexSendModel::stopLoading() {
    // Raised even when no stop source is held: a load may have finished its work with its result
    // still on the way, which a stop request can't call back.
    ++loadGeneration_;
    if (loadStop_) {
        loadStop_->request_stop();
        loadStop_.reset();
    }
}

// --- Choosing

void PlexSendModel::cancelChoosing() {
    // The same pairing as in stopLoading: the stop request ends the work early, while the new
    // generation is what keeps a late result out.
    ++chooseGeneration_;
    if (chooseStop_) {
        chooseStop_->request_stop();
        chooseStop_.reset();
    }
}

void PlexSendModel::reset() {
    // This only asks the send to stop. Its job may go on for a while, and clearing currentSend_
    // below is what keeps its later reports off the emptied list.
    if (sendStop_) {
        sendStop_->request_stop();
    }
    endSendRegistration();
    currentSend_.reset();
    // A send still waiting for its token is dropped too: the answer will find no matching number.
    pendingSendStart_.reset();
    cancelChoosing();
    setSelectedKey(std::nullopt);
    owner_.reset();
    ownerFolder_.reset();
    link_.reset();
    setOwnerTitle({});
    setLocalFolder(std::nullopt);
    setItems({});
    setStatus(std::nullopt);
    // Cleared here because finishSend no longer will: by then the id of the old send doesn't
    // match.
    setSending(false);
    setReading(false);
}

void PlexSendModel::choose(const std::optional<std::string>& key, TessaryModel& model) {
    // The rows on show belong to the running send, so another choice is refused until that send
    // ends or reset() is called.
    if (isSending_) {
        return;
    }
    cancelChoosing();
    // Without this, a send asked for under the previous choice could start once its token arrives.
    pendingSendStart_.reset();
    setSelectedKey(key);
    setItems({});
    setStatus(std::nullopt);
    setLocalFolder(std::nullopt);
    // A choice that ends here leaves no look-up running, so nothing is being
    // read any more (the one that was can no longer say so).
    if (!key) {
        setReading(false);
        return;
    }
    const auto item = std::ranges::find(owners_, *key, &PlexItem::ratingKey);
    const auto current = server(model);
    const auto library = currentLibrary(libraries(current));
    const auto base = current ? PlexClient::baseURL(current->address) : std::nullopt;
    // The key may come from a list that has been replaced since, or the settings may have changed.
    // The choice then ends without a message.
    if (item == owners_.end() || !library || !base) {
        setReading(false);
        return;
    }
    // Set before the job is created, because the job captures ownerTitle_ for its messages.
    setOwnerTitle(item->title.value_or(""));
    setReading(true);

    const std::uint64_t generation = chooseGeneration_;
    auto stop = std::make_shared<std::stop_source>();
    chooseStop_ = stop;
    std::weak_ptr<PlexSendModel> weak = weak_from_this();
    TessaryModel* app = &model;
    model.runWindowWork(
        stop->get_token(),
        [app, key = *key, serverConfig = *current, library = *library, baseURL = *base, title = ownerTitle_,
         transport = borrowedPlexTransport(model)](std::stop_token jobStop) {
            ChooseResult result;
            result.filmLibrary = library.isFilmLibrary();
            const auto token = app->plexToken(serverConfig.id);
            if (!token) {
                result.noClient = true;
                return result;
            }
            std::optional<PlexItem> described;
            try {
                // The server is asked for this one item again, and the folder is taken from the
                // files or locations in that answer rather than from the list.
                described = PlexClient(baseURL, *token, transport, jobStop).item(key);
            } catch (const std::exception& error) {
                result.message = errorText(error, *token);
                return result;
            }
            if (!described) {
                result.message = noLongerListedText(title);
                return result;
            }
            std::optional<std::string> ownerFolder;
            // A film's folder is the parent of its first file, while a show names its own folder.
            // Further files or locations are not looked at.
            if (library.isFilmLibrary()) {
                if (!described->files.empty()) {
                    ownerFolder = parentFolder(described->files.front());
                }
            } else if (!described->locations.empty()) {
                ownerFolder = described->locations.front();
            }
            std::optional<PlexFolderLink> link;
            if (ownerFolder) {
                const std::string cleanFolder = PlexPaths::clean(*ownerFolder);
                for (const auto& candidate : serverConfig.folders) {
                    // The added slash makes the match end at a folder boundary: with "/films" in
                    // the settings, "/films/Heat" fits and "/films-old/Heat" doesn't. The first
                    // fitting link in settings order wins.
                    if (candidate.libraryKey == library.key &&
                        cleanFolder.starts_with(PlexPaths::clean(candidate.serverPath) + "/")) {
                        link = candidate;
                        break;
                    }
                }
            }
            if (!link) {
                result.message = outsideFoldersText(title);
                return result;
            }
            // The link was found, but without a path on this computer for it there is nothing to
            // list, so the user is pointed to the settings.
            const auto local = PlexPaths::localPath(*ownerFolder, *link);
            if (!local) {
                result.message = chooseLocalFolderText(library.title);
                return result;
            }
            result.localFolder = std::filesystem::path(*local);
            // The folder is read here, on the worker, so a slow drive doesn't hold up the window.
            result.items = PlexSendList::items(result.localFolder, *link, std::nullopt, LocalFileAccessGateway(),
                                               SystemLocale::current().collationTag);
            // Setting owner is what marks the look-up as successful for applyChoice, so it is left
            // until nothing can end the job early any more.
            result.owner = std::move(described);
            result.ownerFolder = *ownerFolder;
            result.link = std::move(link);
            return result;
        },
        [weak, generation](ChooseResult result) {
            if (const auto self = weak.lock()) {
                self->applyChoice(generation, std::move(result));
            }
        },
        // A stopped look-up was superseded, or its window closed: it applies nothing.
        [weak, generation](const JobFailure& failure) {
            if (const auto self = weak.lock(); self && failure) {
                // With a message and no owner, applyChoice shows the sentence and stops reading,
                // as for a failure the look-up found itself.
                self->applyChoice(generation, ChooseResult{.message = failure->sentence});
            }
        });
}

// Only the current choice writes: a look-up that was overtaken by another
// choice (or a reload) must not put its message or its files over the new one.
void PlexSendModel::applyChoice(std::uint64_t generation, ChooseResult result) {
    if (generation != chooseGeneration_) {
        return;
    }
    chooseStop_.reset();
    if (result.owner) {
        // These three are what send() requires, so they are stored together.
        owner_ = std::move(result.owner);
        ownerFolder_ = std::move(result.ownerFolder);
        link_ = std::move(result.link);
        setLocalFolder(std::move(result.localFolder));
        // Asked before the rows are moved out on the next line.
        const bool empty = result.items.empty();
        setItems(std::move(result.items));
        if (empty) {
            setStatus(emptyFolderText(result.filmLibrary));
        }
    } else if (result.message) {
        setStatus(std::move(result.message));
    }
    // Reached for every result of the current choice, including one without a token, which has
    // neither owner nor message.
    setReading(false);
}

std::size_t PlexSendModel::withPicture() const {
    // Rows without a picture stay in the list but don't count towards the progress of a send.
    return static_cast<std::size_t>(
        std::ranges::count_if(items_, [](const PlexSendItem& item) { return item.picture.has_value(); }));
}

// --- Sending

std::size_t PlexSendModel::finished() const {
    // startSend sets the rows with a picture back to waiting, so this begins at 0 and grows
    // towards withPicture(). With four pictures and one still waiting it gives 3.
    return static_cast<std::size_t>(std::ranges::count_if(items_, [](const PlexSendItem& item) {
        return item.picture.has_value() && !item.outcome.isWaiting();
    }));
}

void PlexSendModel::send(TessaryModel& model) {
    // The second test covers the time between the request and the token's arrival, when isSending_
    // is still false, so a second press doesn't start a second send.
    if (isSending_ || pendingSendStart_) {
        return;
    }
    if (!owner_ || !ownerFolder_ || !link_) {
        return;
    }
    const auto current = server(model);
    if (!current) {
        return;
    }
    const auto base = PlexClient::baseURL(current->address);
    if (!base) {
        return;
    }
    // The token is read again now, on a worker; the send starts once it is
    // there, unless the choice changed meanwhile.
    const std::uint64_t number = ++sendStartCounter_;
    pendingSendStart_ = number;
    std::weak_ptr<PlexSendModel> weak = weak_from_this();
    TessaryModel* app = &model;
    QPointer<TessaryModel> appGuard(&model);
    // The empty stop token means this read can't be stopped; an unwanted answer is told by its
    // number instead.
    model.runWindowWork(
        {}, [app, id = current->id](std::stop_token) { return app->plexToken(id); },
        [weak, number, appGuard, baseURL = *base](const std::optional<std::string>& token) {
            const auto self = weak.lock();
            if (!self || self->pendingSendStart_ != number) {
                return;
            }
            self->pendingSendStart_.reset();
            // Without a token the request ends here without a message. The owner is tested again
            // because startSend dereferences it.
            if (appGuard && token && !self->isSending_ && self->owner_) {
                self->startSend(*appGuard, baseURL, *token);
            }
        },
        // The send does not start, and the window may be asked again.
        [weak, number, appGuard](const JobFailure& failure) {
            const auto self = weak.lock();
            if (self && self->pendingSendStart_ == number) {
                self->pendingSendStart_.reset();
            }
            // The failure is passed on even if this request was dropped or its window has closed.
            if (appGuard) {
                appGuard->jobFailed(failure);
            }
        });
}

void PlexSendModel::startSend(TessaryModel& model, const std::string& baseURL, const std::string& token) {
    // Set first, so that choose() refuses from here on and the owner, folder and link read below
    // stay in step with the rows. The caller must have made sure that all three are set.
    setSending(true);
    // One id serves both as the key of the registration and as the mark by which reports are
    // matched to the current send.
    const UUID id = UUID::random();
    std::weak_ptr<PlexSendModel> weak = weak_from_this();
    // The registered stop action holds the model weakly, so being registered doesn't keep it
    // alive.
    model.addPlexWindowSend(id, [weak] {
        if (const auto self = weak.lock()) {
            self->stopSending();
        }
    });
    registeredModel_ = &model;
    sendRegistrationID_ = id;
    // Has to be in place before the job starts, as reports with any other id are ignored.
    currentSend_ = id;

    auto items = items_;
    // Outcomes of an earlier send are cleared where there is a picture to send again; the other
    // rows keep theirs.
    for (auto& item : items) {
        if (item.picture) {
            item.outcome = PlexSendItem::Outcome::waiting();
        }
    }
    setItems(items);

    auto stop = std::make_shared<std::stop_source>();
    sendStop_ = stop;
    // Reports are posted to the application model rather than to this one, since the worker holds
    // this model weakly and can't rely on it as a receiver.
    QObject* context = &model;
    model.runWindowWork(
        stop->get_token(),
        [context, weak, id, items = std::move(items), owner = *owner_, ownerFolder = *ownerFolder_, link = *link_,
         baseURL, token, transport = borrowedPlexTransport(model),
         delays = model.plexRetryDelays()](std::stop_token jobStop) {
            const PlexFolderSender sender{.client = PlexClient(baseURL, token, transport, jobStop),
                                          .link = link,
                                          .token = token,
                                          .retryDelays = delays};
            // Each report is posted as a copy; the send never waits for the GUI thread.
            const auto progress = [context, weak, id](const std::string& status,
                                                      const std::vector<PlexSendItem>& asTheyStand) {
                // A report that arrives after the end of the send is harmless to the final rows:
                // finishSend has cleared currentSend_ by then, so applySendReport drops it.
                QMetaObject::invokeMethod(
                    context,
                    [weak, id, status, asTheyStand] {
                        if (const auto self = weak.lock()) {
                            self->applySendReport(id, status, asTheyStand);
                        }
                    },
                    Qt::QueuedConnection);
            };
            return sender.send(items, owner, ownerFolder, progress, jobStop);
        },
        // Holds the model until the send ends, so a closed window's send finishes.
        [self = shared_from_this(), id](std::vector<PlexSendItem> result) {
            self->finishSend(id, std::move(result));
        },
        // A send that threw ends as one whose rows still waiting failed, with its
        // sentence; a stopped one's rows stay as they stand, as a stopped send leaves them.
        [self = shared_from_this(), id](const JobFailure& failure) {
            // Starts from the rows as the last applied report left them. If the send was replaced,
            // these are another choice's rows, but finishSend then discards the copy because the
            // id doesn't match.
            auto asTheyStand = self->items_;
            for (auto& item : asTheyStand) {
                if (failure && item.outcome.isWaiting()) {
                    item.outcome = PlexSendItem::Outcome::failed(failure->sentence);
                }
            }
            self->finishSend(id, std::move(asTheyStand));
        });
}

// A send that a reload or a new choice replaced writes nothing: its files would
// otherwise stand in the new owner's list and be sent under it next time.
void PlexSendModel::applySendReport(const UUID& send, std::string status, std::vector<PlexSendItem> items) {
    if (currentSend_ != send) {
        return;
    }
    setStatus(std::move(status));
    setItems(std::move(items));
}

void PlexSendModel::finishSend(const UUID& send, std::vector<PlexSendItem> items) {
    // The shown state and the registration are tested separately. After reset() neither matches,
    // so a replaced send changes nothing when it ends, not even the stop source of a newer one.
    if (currentSend_ == send) {
        setItems(std::move(items));
        setSending(false);
        currentSend_.reset();
        sendStop_.reset();
    }
    if (sendRegistrationID_ == send) {
        endSendRegistration();
    }
}

void PlexSendModel::stopSending() {
    // isSending_ stays true until the job has ended and finishSend runs, so the window shows a
    // send that is still winding down as running.
    if (sendStop_) {
        sendStop_->request_stop();
    }
}

void PlexSendModel::endSendRegistration() {
    // May be called again at no cost: reset(), finishSend and the destructor each call it without
    // knowing whether another already has.
    if (!sendRegistrationID_) {
        return;
    }
    if (registeredModel_) {
        // The id is still needed for this call, so it is forgotten afterwards.
        registeredModel_->removePlexWindowSend(*sendRegistrationID_);
    }
    sendRegistrationID_.reset();
    registeredModel_.clear();
}

// --- Observed setters

void PlexSendModel::setOwners(std::vector<PlexItem> owners, std::vector<std::string> foldedTitles) {
    // The folded titles are derived from the owners, so equal owners mean equal titles, and the
    // cached filter can stay as well.
    if (owners_ == owners) {
        return;
    }
    owners_ = std::move(owners);
    foldedTitles_ = std::move(foldedTitles);
    // Both lists are replaced and the old indexes dropped before the signal, so a listener can't
    // use an index of the old list on the new one.
    shownIndexes_.reset();
    emit ownersChanged();
}

void PlexSendModel::setListing(Listing listing) {
    if (listing_ != listing) {
        listing_ = std::move(listing);
        // Shares its signal with the owners, as the list and its state are shown together. The
        // setters below emit changed() instead.
        emit ownersChanged();
    }
}

void PlexSendModel::setSelectedKey(std::optional<std::string> key) {
    // Like the other setters, it stays silent when the value is the same and emits after storing,
    // so a listener reads the new value.
    if (selectedKey_ != key) {
        selectedKey_ = std::move(key);
        emit changed();
    }
}

void PlexSendModel::setOwnerTitle(std::string title) {
    if (ownerTitle_ != title) {
        ownerTitle_ = std::move(title);
        emit changed();
    }
}

void PlexSendModel::setLocalFolder(std::optional<std::filesystem::path> folder) {
    if (localFolder_ != folder) {
        localFolder_ = std::move(folder);
        emit changed();
    }
}

void PlexSendModel::setItems(std::vector<PlexSendItem> items) {
    // Compares the whole list, outcomes included, so a report that alters one row is signalled and
    // one that alters none is not.
    if (items_ != items) {
        items_ = std::move(items);
        emit changed();
    }
}

void PlexSendModel::setReading(bool value) {
    if (isReading_ != value) {
        isReading_ = value;
        emit changed();
    }
}

void PlexSendModel::setStatus(std::optional<std::string> status) {
    if (status_ != status) {
        status_ = std::move(status);
        emit changed();
    }
}

void PlexSendModel::setSending(bool value) {
    if (isSending_ != value) {
        isSending_ = value;
        emit changed();
    }
}

// --- The application model's part (Send-to-Plex window)

void TessaryModel::openPlexSettings() {
    // The tab is chosen before the window opens, so it comes up on the right one. Without an open
    // action, the tab is still remembered.
    setSettingsSelectedTab(SettingsTab::plex);
    if (openSettingsAction_) {
        openSettingsAction_();
    }
}

} // namespace tessary
