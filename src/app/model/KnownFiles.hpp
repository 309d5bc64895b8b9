#pragma once

#include "model/QueuedPaths.hpp"

#include "Model/MKVFileDiscovery.hpp"
#include "Platform/FileIdentity.hpp"
#include "Platform/UUID.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tessary {

class FileQueue;
struct QueuedFileItem;

// Files known before some found ones (queued, being queued, removed), by
// lexical path, by node and by name, each with the path that reached it. The
// queued files are those of the queue's own index, given at construction; the
// others are added. Holds views of the paths and lexical paths it is given,
// which must outlive it, and of the queue, which must not change meanwhile.
class KnownFiles {
public:
    // What paths known before reach now, by their text: a node, or none.
    using NodesNow = std::unordered_map<std::string, std::optional<FileIdentity::FileNode>>;
    // The paths known before to look up again, by their text.
    using LookUps = std::set<std::string>;

    // What a found file is to the known files, or to one of them.
    enum class Standing {
        // None of them.
        unknown,
        // One of them as it stands.
        known,
        // A queued file whose path reaches the found file now but that is no
        // longer the file there: replaced under its name since it was queued,
        // or found by a save no longer as read. The found file is read into its row.
        replaced,
        // Only what a path known before reaches now can tell: that path is looked up first.
        lookUpFirst,
    };

    struct Outcome {
        Standing standing = Standing::unknown;
        const QueuedFileItem* replaced = nullptr; // the queued file, when replaced
    };

    explicit KnownFiles(std::size_t expected, const FileQueue* queue = nullptr);

    void add(const std::filesystem::path& url, std::string_view lexicalPath,
             std::optional<FileIdentity::FileNode> node, FileIdentity::NodeAge age);

    // What found is to them, with the nodes looked up again so far. The paths
    // of lookUpFirst are added to toLookUp. Only a match (of path, node or
    // name) is looked up, so the cost follows the matches, not the list. Known
    // by one of them outweighs a look-up to come, which outweighs a replaced
    // queued file: the look-up may show the file known.
    [[nodiscard]] Outcome standingOf(const MKVFileDiscovery::FoundMKVFile& found, const NodesNow& nodesNow,
                                     LookUps& toLookUp) const;

private:
    struct Entry {
        const std::filesystem::path* url;
        std::string_view lexicalPath;
        std::optional<FileIdentity::FileNode> node;
        FileIdentity::NodeAge age;
        const QueuedFileItem* row; // the queued file, when it is one
    };
    // A known file that found matched, and whether by its name alone.
    struct Match {
        Entry known;
        bool byName = false;
    };

    // What found is to one known file: by the rule that tells files apart
    // (kinship), by the node the known path reaches now, and as the file
    // stands once it is the one there.
    [[nodiscard]] static Standing byKinship(const Entry& known, const MKVFileDiscovery::FoundMKVFile& found,
                                            const NodesNow& nodesNow);
    [[nodiscard]] static Standing byNodeNow(const Entry& known, const MKVFileDiscovery::FoundMKVFile& found,
                                            const NodesNow& nodesNow);
    [[nodiscard]] static Standing asRead(const Entry& known);

    // The known files found matches, in the order they are weighed.
    [[nodiscard]] std::vector<Match> matches(const MKVFileDiscovery::FoundMKVFile& found) const;

    template <class Key>
    [[nodiscard]] std::vector<UUID> queuedWith(std::vector<UUID> (QueuedPaths::*with)(Key) const,
                                               std::type_identity_t<Key> key) const;

    // The queued file of that id, as its node was when it was found.
    [[nodiscard]] Entry queued(const UUID& id) const;

    const FileQueue* queue_;
    std::vector<Entry> entries_;
    std::unordered_multimap<std::string_view, std::size_t> byPath_;
    std::unordered_multimap<FileIdentity::FileNode, std::size_t, FileNodeHash> byNode_;
    std::unordered_multimap<std::string_view, std::size_t> byName_; // of the remembered ones
};

} // namespace tessary
