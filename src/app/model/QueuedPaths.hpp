#pragma once

#include "model/QueuedFileItem.hpp"

#include "Platform/FileIdentity.hpp"
#include "Platform/UUID.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessary {

// Ids are random: two of their bytes' words mixed are a good hash.
struct UUIDHash {
    [[nodiscard]] std::size_t operator()(const UUID& id) const noexcept;
};

struct FileNodeHash {
    [[nodiscard]] std::size_t operator()(const FileIdentity::FileNode& node) const noexcept;
};

// The queued files by what reaches them on disk: their lexical path, their node
// and their lexical path's last name. A drop is sorted against the queue by
// looking up its own files here, so that it costs its files and their matches,
// not the queue's length. Each file's lexical path is made once, when it joins.
// Kept by FileQueue in step with its files.
class QueuedPaths {
public:
    // The file joins; a file of that id already here is replaced.
    void add(const QueuedFileItem& file);
    void remove(const UUID& id);
    // The file indexed again when its path or node is no longer what it was indexed with.
    void refresh(const QueuedFileItem& file);
    void clear();

    [[nodiscard]] std::size_t size() const noexcept { return files_.size(); }
    // The lexical path the file was indexed with; empty when it is not here.
    [[nodiscard]] std::string_view lexicalPathOf(const UUID& id) const;
    // The files of that lexical path, of that node, of that last name.
    [[nodiscard]] std::vector<UUID> withLexicalPath(std::string_view lexicalPath) const;
    [[nodiscard]] std::vector<UUID> withNode(const FileIdentity::FileNode& node) const;
    [[nodiscard]] std::vector<UUID> withName(std::string_view name) const;

    // The last name of a lexical path.
    [[nodiscard]] static std::string_view lastName(std::string_view lexicalPath) {
        return lexicalPath.substr(lexicalPath.rfind('/') + 1);
    }

private:
    // What the file was indexed with; its strings are where the maps' keys view them.
    struct Indexed {
        std::filesystem::path url;
        std::string lexicalPath;
        std::optional<FileIdentity::FileNode> node;
    };

    std::unordered_map<UUID, Indexed, UUIDHash> files_;
    std::unordered_multimap<std::string_view, UUID> byPath_;
    std::unordered_multimap<FileIdentity::FileNode, UUID, FileNodeHash> byNode_;
    std::unordered_multimap<std::string_view, UUID> byName_;
};

} // namespace tessary
