#pragma once

#include "Model/LocalFolderCache.hpp"
#include "Model/FileAccessGateway.hpp"
#include "Platform/Base64.hpp"
#include "Sidecars/SidecarKind.hpp"
#include "Tagging/PlannedSidecarFile.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessary {

// One planning of the sidecar files of one video: the entries so far and the
// disk as this planning has seen it. Every decision about an existing file is
// taken here, as the file is offered, so that writing the plan never has to
// look at the disk again. Each folder is listed once (names and sizes), each
// folder's Trash asked about once, and the video's old "kodi-metadata"
// attachment loaded at most once, only when an unmarked item NFO of its size
// has to be compared. Not shared between threads: a run belongs to one call.
class SidecarPlanningRun final {
public:
    // The video's "kodi-metadata" attachment as it was before this write.
    struct PreviousKodiMetadata {
        std::optional<std::uint64_t> size;          // absent: none, or not read
        std::function<std::optional<Bytes>()> load; // may be empty
    };

    // What lies at a planned place, found by name regardless of letter case.
    struct ExistingItem {
        enum class State {
            absent,
            file,      // a file, or a link, or anything else that is no folder
            folder,    // a folder, or a link to one: never written over nor removed
            ambiguous, // several names match regardless of case and none exactly
        };
        State state;
        std::filesystem::path item;        // with state file or folder: the name as listed
        std::optional<std::uint64_t> size; // regular files only, when known for sure
    };

    SidecarPlanningRun(std::shared_ptr<const FileAccessGateway> gateway, bool overwriteExistingSidecars,
                       PreviousKodiMetadata previous);
    SidecarPlanningRun(const SidecarPlanningRun&) = delete;
    SidecarPlanningRun& operator=(const SidecarPlanningRun&) = delete;

    // Offers a file to write: data holds the marked bytes, source the unmarked
    // bytes the content was made from (pictures only). Adds at most one entry: a
    // place already planned keeps its first entry.
    void addFile(const std::filesystem::path& path, SidecarKind kind, std::string role, Bytes data,
                 std::optional<ByteView> source, bool isItemNFO);
    // Offers an existing file for removal. Adds at most one entry, none when
    // nothing lies there or the place is planned already.
    void removeFile(const std::filesystem::path& path, SidecarKind kind, std::string role, bool isItemNFO);

    [[nodiscard]] ExistingItem existing(const std::filesystem::path& path);
    [[nodiscard]] bool couldBeOursBySize(std::optional<std::uint64_t> size, SidecarKind kind, bool isItemNFO) const;
    [[nodiscard]] bool matchesPreviousKodiMetadata(ByteView existingBytes);

    // Whether an entry for this place is in the plan. Places are the same when
    // their folders' lexical paths are equal and their names equal regardless of
    // case: on a case-sensitive disk two such names would still be one file to
    // the players and to anyone looking at the folder.
    [[nodiscard]] bool isPlanned(const std::filesystem::path& path) const;
    [[nodiscard]] static std::string placeKey(const std::filesystem::path& path);

    // The gateway as this run sees the disk: each folder's names and sizes are
    // listed once and remembered; everything else goes to the run's gateway.
    [[nodiscard]] const FileAccessGateway& gateway() const noexcept;

    [[nodiscard]] const std::vector<PlannedSidecarFile>& plan() const noexcept { return plan_; }
    [[nodiscard]] std::vector<PlannedSidecarFile> takePlan() { return std::move(plan_); }

private:
    [[nodiscard]] SidecarFileAction removal(const std::filesystem::path& item);
    [[nodiscard]] std::optional<Bytes> read(const std::filesystem::path& item) const;

    class RememberedListings;

    std::shared_ptr<RememberedListings> listings_;
    bool overwrite_;
    PreviousKodiMetadata previous_;
    std::optional<std::optional<Bytes>> loadedPrevious_; // outer absent: not loaded yet

    LocalFolderCache names_;
    std::map<std::string, bool> trash_;
    std::set<std::string> planned_;
    std::vector<PlannedSidecarFile> plan_;
};

} // namespace tessary
