/*
 * Finds the Plex item of each waiting picture and uploads the picture to it. send hands the work
 * to a Run, whose perform goes from a first look-up to a folder scan, then to a refresh of the
 * owners of missing extras, and last to the uploads; scan and refresh happen only while something
 * is missing. Items are addressed by their position in one vector: pending_ lists the positions to
 * handle, found_ holds their keys, and outcomes are written in place. A stop or a standard
 * exception in perform becomes a last progress line, and the items are returned as they stand;
 * only std::bad_alloc is passed on.
 */
#include "Plex/PlexFolderSender.hpp"

#include "Model/LocalFileAccessGateway.hpp"
#include "Platform/ContinuousClock.hpp"
#include "Platform/Error.hpp"
#include "Plex/PlexError.hpp"
#include "Plex/PlexExtraOwner.hpp"
#include "Plex/PlexOwnerIndex.hpp"
#include "Plex/PlexRefreshCheck.hpp"
#include "Plex/PlexSendList.hpp"
#include "TMDB/TMDBRedaction.hpp"

#include <algorithm>
#include <map>
#include <new>
#include <set>

namespace tessary {
namespace {

using Outcome = PlexSendItem::Outcome;

// The scan step stops short of the longest waits; the extras step uses them all.
constexpr std::size_t scanAttempts = 4;
constexpr std::string_view notFoundYet = "Plex hasn't found it yet; send again in a minute";

// The working state of one send.
class Run {
public:
    // Keeps references to the sender, the owner folder and the progress callback, so a Run must
    // not outlive the send call that creates it.
    Run(const PlexFolderSender& sender, std::vector<PlexSendItem> items, const PlexItem& owner,
        const std::string& ownerFolder, const PlexFolderSender::Progress& progress, std::stop_token stop)
        : sender_(sender), items_(std::move(items)), ownerFolder_(ownerFolder), progress_(progress),
          stop_(std::move(stop)),
          index_{.client = sender.client, .owner = owner, .isShow = sender.link.libraryType != "movie"} {}

    void perform();
    // Passes the current items along with the text, so the receiver can show the outcomes reached
    // so far. An empty callback is skipped.
    void report(const std::string& text) const {
        if (progress_) progress_(text, items_);
    }
    [[nodiscard]] std::vector<PlexSendItem>& items() noexcept { return items_; }

private:
    // Throwing lets a stop leave from any depth of the steps straight to send, which reports it.
    void check() const {
        if (stop_.stop_requested()) throw Cancelled();
    }
    void wait(std::chrono::milliseconds delay) const {
        if (!ContinuousClock::sleep(delay, stop_)) throw Cancelled();
    }
    [[nodiscard]] std::vector<std::size_t> missing() const;
    void lookupPass();
    void attempts(std::size_t count);
    void scanStep();
    void extrasStep(const std::vector<std::size_t>& missingExtras);
    [[nodiscard]] bool readsNFO() const;
    void upload(std::size_t position);

    const PlexFolderSender& sender_;
    std::vector<PlexSendItem> items_;
    const std::string& ownerFolder_;
    const PlexFolderSender::Progress& progress_;
    std::stop_token stop_;
    std::vector<std::size_t> pending_;
    // Maps a position in items_ to the rating key to upload to. Positions stay valid because
    // nothing is added to, removed from or reordered in items_ during a run.
    std::map<std::size_t, std::string> found_;
    PlexOwnerIndex index_;
};

// Worked out afresh on each call from pending_, found_ and the outcomes. An item that has been
// given an outcome drops out, even though no key was found for it.
std::vector<std::size_t> Run::missing() const {
    std::vector<std::size_t> positions;
    for (const auto position : pending_) {
        if (!found_.contains(position) && items_[position].outcome.isWaiting()) positions.push_back(position);
    }
    return positions;
}

void Run::lookupPass() {
    // Plex may list new items after a scan or a refresh.
    index_.emptyCaches();
    // The loop runs over a snapshot, so adding to found_ inside it is harmless.
    for (const auto position : missing()) {
        check();
        if (auto key = index_.find(items_[position])) found_[position] = std::move(*key);
    }
}

// The count must not exceed the size of retryDelays, which is indexed by round. A round waits
// first and looks afterwards, to give Plex time to act; once nothing is missing, the remaining
// rounds neither wait nor ask.
void Run::attempts(std::size_t count) {
    for (std::size_t r = 0; r < count; ++r) {
        if (missing().empty()) continue;
        wait(sender_.retryDelays[r]);
        lookupPass();
    }
}

void Run::scanStep() {
    report("Asking Plex to look for " + PlexFolderSender::plural(missing().size(), "new file") + "\u2026");
    try {
        sender_.client.scan(sender_.link.libraryKey, ownerFolder_);
    } catch (const PlexError&) {
        // Only a hint to Plex; the look-ups after it decide.
    }
    // With six delays this uses the first four, with two it uses both.
    attempts(std::min(scanAttempts, sender_.retryDelays.size()));
}

bool Run::readsNFO() const {
    try {
        for (const auto& library : sender_.client.libraries()) {
            if (library.key == sender_.link.libraryKey) return library.usesNFOAgent();
        }
    } catch (const PlexError&) {
        // An unknown library may read NFO files: the advice is asked for.
    }
    return true;
}

// Gives each extra to its most specific owner and handles the extras owner by owner, so that an
// owner shared by several of them is checked and refreshed once. Extras without a known owner keep
// waiting; perform settles them if no later look-up finds them.
void Run::extrasStep(const std::vector<std::size_t>& missingExtras) {
    const bool nfo = readsNFO();
    std::map<std::size_t, PlexExtraOwner> ownerOf;
    for (const auto position : missingExtras) {
        auto owners = index_.owners(items_[position]);
        if (!owners.empty()) ownerOf.emplace(position, std::move(owners.front()));
    }
    // Groups by owner, in the order of their first extra.
    std::vector<std::vector<std::size_t>> groups;
    std::map<std::string, std::size_t> groupOf;
    for (const auto position : missingExtras) {
        const auto owner = ownerOf.find(position);
        if (owner == ownerOf.end()) continue;
        // The number of groups is the index a new owner will get, while a known owner keeps its
        // old one. Extras 0, 1 and 2 with the owners A, B and A give the groups [0, 2] and [1].
        const auto [entry, added] = groupOf.emplace(owner->second.item.ratingKey, groups.size());
        if (added) groups.emplace_back();
        groups[entry->second].push_back(position);
    }
    report("Asking Plex to pick up " + PlexFolderSender::plural(missingExtras.size(), "new extra") + "\u2026");

    std::set<std::string> refreshed;
    for (const auto& group : groups) {
        check();
        const PlexExtraOwner& owner = ownerOf.at(group.front());
        if (nfo) {
            if (auto advice = PlexRefreshCheck::whatToTagFirst(owner, sender_.link, sender_.client,
                                                               LocalFileAccessGateway{})) {
                // The whole group gets the advice and its owner is not refreshed. With an outcome
                // set, these extras no longer count as missing in the waiting rounds.
                for (const auto position : group) items_[position].outcome = Outcome::notInPlex(*advice);
                continue;
            }
        }
        // In contrast to the scan request, a failure here is not caught: it ends the run, and send
        // reports it.
        sender_.client.refresh(owner.item.ratingKey);
        refreshed.insert(owner.item.ratingKey);
    }
    // Without a refresh Plex has nothing new to show, so the waits are skipped. Otherwise they
    // start again from the first delay.
    if (!refreshed.empty()) attempts(sender_.retryDelays.size());
}

// The position must have a key in found_. A picture that cannot be read or sent marks only its own
// item as failed, so the uploads after it still go on.
void Run::upload(std::size_t position) {
    PlexSendItem& item = items_[position];
    const auto picture = PlexSendList::jpeg(item);
    if (!picture) {
        item.outcome = Outcome::failed("Tessary couldn't read " +
                                       (item.picture ? item.picture->filename().string() : std::string("its picture")));
        return;
    }
    try {
        if (item.kind == PlexSendItem::Kind::episode) {
            sender_.client.uploadBackground(*picture, found_.at(position));
        } else {
            sender_.client.uploadPoster(*picture, found_.at(position));
        }
        item.outcome = Outcome::sent();
    } catch (const std::bad_alloc&) {
        // Caught ahead of its base class std::exception; otherwise running out of memory would be
        // recorded as one failed picture.
        throw;
    } catch (const std::exception& error) {
        item.outcome = Outcome::failed(sender_.message(error));
    }
}

void Run::perform() {
    for (std::size_t position = 0; position < items_.size(); ++position) {
        // Items that arrive with an outcome already set are left as they are, but they still count
        // in the summary.
        if (items_[position].outcome.isWaiting()) pending_.push_back(position);
    }
    if (pending_.empty()) {
        report("Nothing to send: no pictures beside these files");
        return;
    }
    report("Finding " + PlexFolderSender::plural(pending_.size(), "file") + " in Plex\u2026");
    lookupPass();
    if (!missing().empty()) scanStep();

    std::vector<std::size_t> missingExtras;
    // Only missing extras lead to a refresh, yet the look-ups after it cover all missing items, so
    // an episode that Plex lists in the meantime is found too.
    for (const auto position : missing()) {
        if (items_[position].kind == PlexSendItem::Kind::extra) missingExtras.push_back(position);
    }
    if (!missingExtras.empty()) extrasStep(missingExtras);
    for (const auto position : missing()) items_[position].outcome = Outcome::notInPlex(std::string(notFoundYet));

    std::vector<std::size_t> ready;
    for (const auto position : pending_) {
        if (found_.contains(position) && items_[position].outcome.isWaiting()) ready.push_back(position);
    }
    for (std::size_t i = 0; i < ready.size(); ++i) {
        // Checked before each upload: a stop leaves the remaining items waiting, while those
        // already sent keep their outcome.
        check();
        report("Sending " + std::to_string(i + 1) + " of " + std::to_string(ready.size()) + "\u2026");
        upload(ready[i]);
    }
    report(PlexFolderSender::summary(items_));
}

} // namespace

std::vector<PlexSendItem> PlexFolderSender::send(std::vector<PlexSendItem> items, const PlexItem& owner,
                                                 const std::string& ownerFolder, const Progress& progress,
                                                 std::stop_token stop) const {
    Run run(*this, std::move(items), owner, ownerFolder, progress, std::move(stop));
    try {
        run.perform();
    } catch (const Cancelled&) {
        run.report("Stopped \u00B7 " + summary(run.items()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        run.report("Plex: " + message(error));
    }
    // items() gives a reference, so the move avoids copying the list; the run is not used
    // afterwards.
    return std::move(run.items());
}

std::string PlexFolderSender::plural(std::size_t count, std::string_view word) {
    // Gives "0 files", "1 file" and "2 files"; it suits only words whose plural just adds an "s".
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string PlexFolderSender::summary(const std::vector<PlexSendItem>& items) {
    std::size_t sent = 0, noPicture = 0, notInPlex = 0, failed = 0;
    for (const auto& item : items) {
        sent += item.outcome.isSent() ? 1 : 0;
        noPicture += item.outcome.isNoPicture() ? 1 : 0;
        notInPlex += item.outcome.isNotInPlex() ? 1 : 0;
        failed += item.outcome.isFailed() ? 1 : 0;
    }
    std::string line = std::to_string(sent) + " sent";
    const auto part = [&](std::size_t count, std::string_view words) {
        if (count > 0) line += " \u00B7 " + std::to_string(count) + std::string(words);
    };
    part(noPicture, " without a picture");
    part(notInPlex, " not in Plex yet");
    part(failed, " failed");
    return line;
}

std::string PlexFolderSender::message(const std::exception& error) const {
    // Both the failed uploads and the closing error line take their text from here, so the
    // redaction with the token is applied in one place.
    return TMDBRedaction::sanitiseText(describe(error).sentence, token);
}

} // namespace tessary
