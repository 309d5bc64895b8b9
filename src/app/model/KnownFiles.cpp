#include "model/KnownFiles.hpp"

#include "model/FileQueue.hpp"

namespace tessary {

KnownFiles::KnownFiles(std::size_t expected, const FileQueue* queue) : queue_(queue) {
    entries_.reserve(expected);
    byPath_.reserve(expected);
    byNode_.reserve(expected);
    byName_.reserve(expected);
}

void KnownFiles::add(const std::filesystem::path& url, std::string_view lexicalPath,
                     std::optional<FileIdentity::FileNode> node, FileIdentity::NodeAge age) {
    entries_.push_back({.url = &url, .lexicalPath = lexicalPath, .node = node, .age = age, .row = nullptr});
    byPath_.emplace(lexicalPath, entries_.size() - 1);
    if (node) byNode_.emplace(*node, entries_.size() - 1);
    if (age == FileIdentity::NodeAge::remembered) {
        byName_.emplace(QueuedPaths::lastName(lexicalPath), entries_.size() - 1);
    }
}

KnownFiles::Outcome KnownFiles::standingOf(const MKVFileDiscovery::FoundMKVFile& found, const NodesNow& nodesNow,
                                           LookUps& toLookUp) const {
    bool waits = false;
    const QueuedFileItem* replaced = nullptr;
    for (const auto& [known, byName] : matches(found)) {
        switch (byName ? byNodeNow(known, found, nodesNow) : byKinship(known, found, nodesNow)) {
        case Standing::unknown: break;
        // Nothing after it is looked up: the walk need not wait for it.
        case Standing::known: return {.standing = Standing::known};
        case Standing::replaced: replaced = known.row; break;
        case Standing::lookUpFirst:
            toLookUp.insert(known.url->native());
            waits = true;
            break;
        }
    }
    if (waits) return {.standing = Standing::lookUpFirst};
    if (replaced != nullptr) return {.standing = Standing::replaced, .replaced = replaced};
    return {};
}

KnownFiles::Standing KnownFiles::byKinship(const Entry& known, const MKVFileDiscovery::FoundMKVFile& found,
                                           const NodesNow& nodesNow) {
    switch (FileIdentity::kinship({found.url, found.lexicalPath, found.node},
                                  {*known.url, known.lexicalPath, known.node}, known.age)) {
    case FileIdentity::Kinship::same: return asRead(known);
    case FileIdentity::Kinship::different: return Standing::unknown;
    case FileIdentity::Kinship::askNodeNow: break;
    }
    return byNodeNow(known, found, nodesNow);
}

// The known path spelled as found reaches now what the walk just found there:
// only another spelling is looked up again.
KnownFiles::Standing KnownFiles::byNodeNow(const Entry& known, const MKVFileDiscovery::FoundMKVFile& found,
                                           const NodesNow& nodesNow) {
    std::optional<FileIdentity::FileNode> node = found.node;
    if (found.url.native() != known.url->native()) {
        const auto now = nodesNow.find(known.url->native());
        if (now == nodesNow.end()) return Standing::lookUpFirst;
        node = now->second;
    }
    if (FileIdentity::kinship({found.url, found.lexicalPath, found.node}, {*known.url, known.lexicalPath, node},
                              FileIdentity::NodeAge::current) != FileIdentity::Kinship::same) {
        return Standing::unknown;
    }
    // The known path reaches the found file, but a queued file's own node is no longer there.
    if (known.row != nullptr && known.node && node && *node != *known.node) return Standing::replaced;
    return asRead(known);
}

// A queued file a save found no longer as read is read again, whichever path reaches it.
KnownFiles::Standing KnownFiles::asRead(const Entry& known) {
    return known.row != nullptr && known.row->notAsRead ? Standing::replaced : Standing::known;
}

std::vector<KnownFiles::Match> KnownFiles::matches(const MKVFileDiscovery::FoundMKVFile& found) const {
    std::vector<Match> met;
    for (auto [at, end] = byPath_.equal_range(found.lexicalPath); at != end; ++at) {
        met.push_back({.known = entries_[at->second]});
    }
    for (const UUID& id : queuedWith(&QueuedPaths::withLexicalPath, found.lexicalPath)) {
        met.push_back({.known = queued(id)});
    }
    if (!found.node) return met;
    for (auto [at, end] = byNode_.equal_range(*found.node); at != end; ++at) {
        met.push_back({.known = entries_[at->second]});
    }
    for (const UUID& id : queuedWith(&QueuedPaths::withNode, *found.node)) met.push_back({.known = queued(id)});
    // A path of another spelling and another node may still reach the found
    // file now, through a link to a folder: its file was replaced since (or its
    // node never known). Only its own name can tell which path might, so only
    // those of that name are looked up again.
    const auto otherPath = [&found](const Entry& known) {
        return known.lexicalPath != found.lexicalPath && known.node != found.node; // else met above
    };
    const std::string_view name = QueuedPaths::lastName(found.lexicalPath);
    for (auto [at, end] = byName_.equal_range(name); at != end; ++at) {
        const Entry& known = entries_[at->second];
        if (otherPath(known)) met.push_back({.known = known, .byName = true});
    }
    for (const UUID& id : queuedWith(&QueuedPaths::withName, name)) {
        const Entry known = queued(id);
        if (otherPath(known)) met.push_back({.known = known, .byName = true});
    }
    return met;
}

template <class Key>
std::vector<UUID> KnownFiles::queuedWith(std::vector<UUID> (QueuedPaths::*with)(Key) const,
                                         std::type_identity_t<Key> key) const {
    return queue_ == nullptr ? std::vector<UUID>{} : (queue_->paths().*with)(key);
}

KnownFiles::Entry KnownFiles::queued(const UUID& id) const {
    const QueuedFileItem& file = *queue_->find(id);
    return {.url = &file.url,
            .lexicalPath = queue_->paths().lexicalPathOf(id),
            .node = file.node,
            .age = FileIdentity::NodeAge::remembered,
            .row = &file};
}

} // namespace tessary
