/*
 * Finds queued files by lexical path, node or last name without walking the queue. files_ owns the
 * strings, and the path and name maps key on views into them, so an entry joins files_ before its
 * keys are made and leaves after they are erased. add and remove keep the four maps in step;
 * refresh skips that work when nothing changed.
 */
#include "model/QueuedPaths.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace tessary {

std::size_t UUIDHash::operator()(const UUID& id) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, id.bytes.data(), sizeof high);
    std::memcpy(&low, id.bytes.data() + sizeof high, sizeof low);
    return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
}

std::size_t FileNodeHash::operator()(const FileIdentity::FileNode& node) const noexcept {
    // With a plain xor, inode 1 on device 2 and inode 2 on device 1 would both give 3.
    return std::hash<std::uint64_t>{}(node.inode ^ (node.device * 0x9E3779B97F4A7C15ULL));
}

namespace {

template <class Map, class Key> void eraseOne(Map& map, const Key& key, const UUID& id) {
    for (auto [at, end] = map.equal_range(key); at != end; ++at) {
        if (at->second == id) {
            // Other files may share the key, so only this id's pair goes; erasing invalidates the
            // iterator, hence the return.
            map.erase(at);
            return;
        }
    }
}

template <class Map, class Key> std::vector<UUID> idsOf(const Map& map, const Key& key) {
    std::vector<UUID> ids;
    for (auto [at, end] = map.equal_range(key); at != end; ++at) ids.push_back(at->second);
    return ids;
}

} // namespace

void QueuedPaths::add(const QueuedFileItem& file) {
    // emplace leaves an existing entry as it is, so a file of this id must go first.
    remove(file.id);
    const auto& indexed = files_
                              .emplace(file.id, Indexed{.url = file.url,
                                                        .lexicalPath = FileIdentity::lexicalPath(file.url),
                                                        .node = file.node})
                              .first->second;
    // The keys view the stored string, not a temporary; a rehash of files_ does not move its
    // entries.
    byPath_.emplace(indexed.lexicalPath, file.id);
    byName_.emplace(lastName(indexed.lexicalPath), file.id);
    if (indexed.node) byNode_.emplace(*indexed.node, file.id);
}

void QueuedPaths::remove(const UUID& id) {
    const auto found = files_.find(id);
    if (found == files_.end()) return;
    const Indexed& indexed = found->second;
    eraseOne(byPath_, std::string_view(indexed.lexicalPath), id);
    eraseOne(byName_, lastName(indexed.lexicalPath), id);
    if (indexed.node) eraseOne(byNode_, *indexed.node, id);
    files_.erase(found);
}

void QueuedPaths::refresh(const QueuedFileItem& file) {
    const auto found = files_.find(file.id);
    // Compares the path's text, since path's own == takes a//b and a/b as equal.
    if (found != files_.end() && found->second.node == file.node &&
        found->second.url.native() == file.url.native()) {
        return;
    }
    add(file);
}

void QueuedPaths::clear() {
    byPath_.clear();
    byName_.clear();
    byNode_.clear();
    files_.clear();
}

std::string_view QueuedPaths::lexicalPathOf(const UUID& id) const {
    const auto found = files_.find(id);
    // The view lasts until the file is removed or replaced.
    return found == files_.end() ? std::string_view() : std::string_view(found->second.lexicalPath);
}

std::vector<UUID> QueuedPaths::withLexicalPath(std::string_view lexicalPath) const {
    return idsOf(byPath_, lexicalPath);
}

std::vector<UUID> QueuedPaths::withNode(const FileIdentity::FileNode& node) const { return idsOf(byNode_, node); }

std::vector<UUID> QueuedPaths::withName(std::string_view name) const { return idsOf(byName_, name); }

} // namespace tessary
