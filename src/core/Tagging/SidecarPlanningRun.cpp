/*
 * Decides, for each file offered, what is to happen to whatever already lies at its place, and
 * collects the answers as a plan. Writes and removals both look the place up on disk, claim it in
 * planned_ and add one entry, so the first offer for a place wins and the order of offers matters.
 * The checks run from cheap to dear: listed names, listed sizes, the file's bytes, then its mark.
 * Listings, Trash answers and the old attachment are remembered between offers.
 */
#include "Tagging/SidecarPlanningRun.hpp"

#include "Platform/Error.hpp"
#include "Platform/FileIdentity.hpp"
#include "Plex/PlexPaths.hpp"
#include "Sidecars/SidecarMark.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tessary {

namespace fs = std::filesystem;

namespace {

bool sameBytes(ByteView a, ByteView b) { return std::ranges::equal(a, b); }

} // namespace

// Wraps the run's gateway and answers listings from memory. A write or deletion made through it
// does not refresh a listing already remembered, so decisions keep resting on the first view of
// the folder. The gateway's methods are const, which is why the memos and their lock are mutable.
class SidecarPlanningRun::RememberedListings final : public FileAccessGateway {
public:
    explicit RememberedListings(std::shared_ptr<const FileAccessGateway> inner) : inner_(std::move(inner)) {}

    bool fileExists(const fs::path& at) const override { return inner_->fileExists(at); }
    bool isFolder(const fs::path& at) const override { return inner_->isFolder(at); }
    Bytes readData(const fs::path& at) const override { return inner_->readData(at); }
    void writeDataAtomically(ByteView data, const fs::path& to) const override {
        inner_->writeDataAtomically(data, to);
    }
    void copyFile(const fs::path& from, const fs::path& to) const override { inner_->copyFile(from, to); }
    void copyFileCounting(const fs::path& from, const fs::path& to, const CopyProgress& onCopied) const override {
        inner_->copyFileCounting(from, to, onCopied);
    }
    std::vector<fs::path> subfolders(const fs::path& of) const override { return inner_->subfolders(of); }
    void trashFile(const fs::path& at) const override { inner_->trashFile(at); }
    bool hasTrash(const fs::path& item) const override { return inner_->hasTrash(item); }
    void deleteFile(const fs::path& at) const override { inner_->deleteFile(at); }

    std::optional<std::vector<std::string>> names(const fs::path& in) const override {
        return remembered(names_, in, [&] { return inner_->names(in); });
    }
    std::optional<std::map<std::string, std::uint64_t>> fileSizes(const fs::path& in) const override {
        // Shares its memo with sizesIn, so using both still lists the folder once.
        return sizesIn(in);
    }
    // The remembered sizes themselves, without a copy.
    const std::optional<std::map<std::string, std::uint64_t>>& sizesIn(const fs::path& folder) const {
        return remembered(sizes_, folder, [&] { return inner_->fileSizes(folder); });
    }

private:
    // A failed listing is remembered too: the folder is asked about once per run.
    // std::map never moves its values, so a reference stays valid for the run.
    template <typename T, typename List>
    const T& remembered(std::map<std::string, T>& memo, const fs::path& folder, List list) const {
        const std::string key = PlexPaths::lexicalPath(folder);
        {
            // The lock is released before the listing starts, so a slow disk does not hold up
            // lookups of other folders.
            const std::lock_guard guard(lock_);
            if (const auto found = memo.find(key); found != memo.end()) return found->second;
        }
        // An exception from the listing leaves the memo untouched and the next call asks again; an
        // empty optional is stored like any other answer.
        T listed = list();
        const std::lock_guard guard(lock_);
        // If two threads listed the same folder at once, emplace keeps the first result and drops
        // the second, and both get a reference to the same stored value.
        return memo.emplace(key, std::move(listed)).first->second;
    }

    std::shared_ptr<const FileAccessGateway> inner_;
    mutable std::mutex lock_;
    mutable std::map<std::string, std::optional<std::vector<std::string>>> names_;
    mutable std::map<std::string, std::optional<std::map<std::string, std::uint64_t>>> sizes_;
};

// Members are initialized in the order they are declared, so listings_ has to stay declared before
// names_, which is built from it. That way name lookups go through the remembered listings too.
SidecarPlanningRun::SidecarPlanningRun(std::shared_ptr<const FileAccessGateway> gateway, bool overwriteExistingSidecars,
                                       PreviousKodiMetadata previous)
    : listings_(std::make_shared<RememberedListings>(std::move(gateway))), overwrite_(overwriteExistingSidecars),
      previous_(std::move(previous)), names_(listings_) {}

const FileAccessGateway& SidecarPlanningRun::gateway() const noexcept { return *listings_; }

std::string SidecarPlanningRun::placeKey(const fs::path& url) {
    // A path cannot contain a NUL character, so the separator keeps folder and name apart and two
    // different pairs cannot join into the same key.
    return PlexPaths::lexicalPath(url.parent_path()) + '\0' + FileAccessGateway::foldedName(url.filename().native());
}

bool SidecarPlanningRun::isPlanned(const fs::path& url) const { return planned_.contains(placeKey(url)); }

SidecarPlanningRun::ExistingItem SidecarPlanningRun::existing(const fs::path& url) {
    const auto matches = names_.matchingItems(url);
    if (matches.empty()) return {.state = ExistingItem::State::absent, .item = {}, .size = std::nullopt};
    const auto listed = names_.listedItem(url);
    if (!listed) return {.state = ExistingItem::State::ambiguous, .item = {}, .size = std::nullopt};

    // The size listing has one entry per folded name and leaves out links and
    // folders, so a size is the listed item's own only when no other name folds
    // to it.
    std::optional<std::uint64_t> size;
    // With Poster.jpg and poster.jpg side by side, the one size listed could belong to either. It
    // then stays unknown, and the callers read the file instead of trusting it.
    if (matches.size() == 1) {
        if (const auto& sizes = listings_->sizesIn(url.parent_path())) {
            const auto found = sizes->find(FileAccessGateway::foldedName(listed->filename().native()));
            if (found != sizes->end()) size = found->second;
        }
    }
    // A known size already proves a regular file, so the disk is asked only about items without
    // one, such as links and folders.
    if (!size && listings_->isFolder(*listed)) {
        return {.state = ExistingItem::State::folder, .item = *listed, .size = std::nullopt};
    }
    return {.state = ExistingItem::State::file, .item = *listed, .size = size};
}

// A filter that saves reading: false means the file can be ruled out by size alone, true only that
// its bytes have to be looked at.
bool SidecarPlanningRun::couldBeOursBySize(std::optional<std::uint64_t> size, SidecarKind kind, bool isItemNFO) const {
    if (!size) return true;
    const std::int64_t minimum = SidecarMark::minimumMarkedSize(kind);
    // A minimum of zero or less sets no bound. Testing that first also keeps a negative value from
    // turning into a huge unsigned number in the cast.
    if (minimum <= 0 || *size >= static_cast<std::uint64_t>(minimum)) return true;
    // Too small for a mark: only the unmarked copy of the old attachment may be ours to replace.
    if (!isItemNFO || !previous_.size) return false;
    // For example, with a minimum of 100 and an old attachment of 60 bytes, an item NFO of 60
    // bytes passes and one of 61 does not.
    return *size == *previous_.size;
}

bool SidecarPlanningRun::matchesPreviousKodiMetadata(ByteView existingBytes) {
    if (!previous_.size || existingBytes.size() != *previous_.size) return false;
    if (!loadedPrevious_) {
        // The outer optional is filled even when there is no loader or it returns nothing, so a
        // fruitless load is not repeated for the next file.
        loadedPrevious_.emplace(previous_.load ? previous_.load() : std::nullopt);
    }
    const auto& loaded = *loadedPrevious_;
    // An empty attachment matches nothing; otherwise an empty NFO would count as a copy of it and
    // could be replaced or removed.
    return loaded && !loaded->empty() && sameBytes(*loaded, existingBytes);
}

std::optional<Bytes> SidecarPlanningRun::read(const fs::path& item) const {
    try {
        return listings_->readData(item);
    } catch (const Error&) {
        // An unreadable file is decided as one that is not ours.
        return std::nullopt;
    }
}

void SidecarPlanningRun::addFile(const fs::path& url, SidecarKind kind, std::string role, Bytes data,
                                 std::optional<ByteView> source, bool isItemNFO) {
    // The place is claimed before anything is decided, so even an entry that ends up skipped
    // blocks later offers for it.
    if (!planned_.insert(placeKey(url)).second) return;

    const auto found = existing(url);
    // Replaced below by the name as listed when an item is found: offering poster.jpg where
    // Poster.jpg lies plans Poster.jpg, not a second file beside it. For an ambiguous match the
    // offered path stays.
    fs::path target = url;
    SidecarFileAction action = SidecarFileAction::create;
    switch (found.state) {
    case ExistingItem::State::absent: break;
    case ExistingItem::State::ambiguous: action = SidecarFileAction::skipExisting; break;
    case ExistingItem::State::folder:
        target = found.item;
        action = SidecarFileAction::skipExisting;
        break;
    case ExistingItem::State::file: {
        target = found.item;
        // True when the known size fits neither the marked nor the source bytes, so the contents
        // must differ. With 5000 marked and 4800 source bytes, a file of 7000 is ruled out, while
        // one of 4800 has to be read. An unknown size rules out nothing.
        const bool sizeRulesOut =
            found.size && *found.size != data.size() && (!source || *found.size != source->size());
        if (sizeRulesOut && overwrite_) {
            action = SidecarFileAction::replace;
            break;
        }
        // The file is neither identical nor large enough to be ours, so it is kept without being
        // read.
        if (sizeRulesOut && !couldBeOursBySize(found.size, kind, isItemNFO)) {
            action = SidecarFileAction::skipExisting;
            break;
        }
        const auto bytes = read(target);
        if (!bytes) {
            action = overwrite_ ? SidecarFileAction::replace : SidecarFileAction::skipExisting;
        } else if (sameBytes(*bytes, data) || (source && sameBytes(*bytes, *source))) {
            // Tested before overwrite_, so even an overwriting run leaves identical content alone.
            // A copy of the unmarked source counts as identical and does not gain a mark.
            action = SidecarFileAction::unchanged;
        } else if (overwrite_) {
            action = SidecarFileAction::replace;
        } else {
            // Without overwriting, the mark decides: a file is replaced if its mark shows it is
            // still as we wrote it, and kept if it was changed since.
            switch (SidecarMark::ownership(*bytes, kind)) {
            case SidecarOwnership::ours: action = SidecarFileAction::replace; break;
            case SidecarOwnership::editedElsewhere: action = SidecarFileAction::skipExisting; break;
            case SidecarOwnership::unmarked:
                // The comparison comes last because it may load the attachment, and it is tried
                // for item NFOs only.
                action = isItemNFO && matchesPreviousKodiMetadata(*bytes) ? SidecarFileAction::replace
                                                                          : SidecarFileAction::skipExisting;
                break;
            }
        }
        break;
    }
    }
    // Skipped and unchanged files get an entry too, so the plan accounts for them. The bytes are
    // moved out only here, after the last comparison that needs them.
    plan_.push_back(PlannedSidecarFile{.url = std::move(target),
                                       .kind = kind,
                                       .roleDescription = std::move(role),
                                       .action = action,
                                       .data = std::move(data)});
}

SidecarFileAction SidecarPlanningRun::removal(const fs::path& item) {
    const std::string key = PlexPaths::lexicalPath(item.parent_path());
    // The answer for the first item asked about in a folder is applied to its siblings. Where
    // there is no Trash, the plan says deleteFile instead of remove.
    auto found = trash_.find(key);
    if (found == trash_.end()) found = trash_.emplace(key, listings_->hasTrash(item)).first;
    return found->second ? SidecarFileAction::remove : SidecarFileAction::deleteFile;
}

void SidecarPlanningRun::removeFile(const fs::path& url, SidecarKind kind, std::string role, bool isItemNFO) {
    const auto found = existing(url);
    // Unlike in addFile, absence is tested before the place is claimed, so a file that is not
    // there does not block a later offer to write one.
    if (found.state == ExistingItem::State::absent) return;
    if (!planned_.insert(placeKey(url)).second) return;

    const auto decide = [&]() -> std::pair<fs::path, SidecarFileAction> {
        if (found.state == ExistingItem::State::folder) return {found.item, SidecarFileAction::skipExisting};
        // What remains here is an ambiguous match: it is unclear which file is meant, so none is
        // removed.
        if (found.state != ExistingItem::State::file) return {url, SidecarFileAction::skipExisting};
        const fs::path& item = found.item;
        // Overwriting removes the file whatever it holds, without reading it or checking its mark.
        if (overwrite_) return {item, removal(item)};
        if (!couldBeOursBySize(found.size, kind, isItemNFO)) return {item, SidecarFileAction::skipExisting};
        const auto bytes = read(item);
        // Ownership cannot be shown for a file that cannot be read, so it stays.
        if (!bytes) return {item, SidecarFileAction::skipExisting};
        switch (SidecarMark::ownership(*bytes, kind)) {
        case SidecarOwnership::ours: return {item, removal(item)};
        case SidecarOwnership::editedElsewhere: return {item, SidecarFileAction::skipExisting};
        case SidecarOwnership::unmarked:
            // The same exception as for writing: an unmarked NFO identical to the old attachment
            // may go, any other unmarked file is kept.
            if (isItemNFO && matchesPreviousKodiMetadata(*bytes)) return {item, removal(item)};
            return {item, SidecarFileAction::skipExisting};
        }
        return {item, SidecarFileAction::skipExisting};
    };
    auto [item, action] = decide();
    plan_.push_back(PlannedSidecarFile{
        .url = std::move(item), .kind = kind, .roleDescription = std::move(role), .action = action, .data = {}});
}

} // namespace tessary
