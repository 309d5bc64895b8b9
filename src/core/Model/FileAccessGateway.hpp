#pragma once

#include "Platform/Base64.hpp"
#include "Platform/FileStatus.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// The one way the writers and local finders touch files and folders. It holds no
// state, so one instance may be shared by any number of threads; every operation
// is virtual so that tests can stand in an in-memory or counting gateway.
//
// Looking operations never throw (false, an empty list or absent). Reading,
// writing, copying, moving to the Trash and deleting throw the system's error
// (FileError) unchanged.
class FileAccessGateway {
public:
    virtual ~FileAccessGateway() = default;

    // True for any existing item, file or folder (a link is followed).
    [[nodiscard]] virtual bool fileExists(const std::filesystem::path& at) const = 0;
    // True when a folder, or a link to one, lies at the path. This default asks
    // fileExists of the path with a trailing separator, which only a folder
    // satisfies on a POSIX file system.
    [[nodiscard]] virtual bool isFolder(const std::filesystem::path& at) const;
    // The whole file.
    [[nodiscard]] virtual Bytes readData(const std::filesystem::path& at) const = 0;
    // The whole file, or absent when it holds more than limit bytes: for files
    // from outside that are read whole, so that a huge one is never loaded. This
    // default reads the file with readData and then measures it.
    [[nodiscard]] virtual std::optional<Bytes> readDataLimited(const std::filesystem::path& at,
                                                               std::uint64_t limit) const;
    // Creates missing folders, then replaces the file atomically and durably.
    virtual void writeDataAtomically(ByteView data, const std::filesystem::path& to) const = 0;
    // Creates missing folders, then replaces the destination atomically with a
    // copy of the source file.
    virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
    // Told how many bytes a copy has written so far, on the copying thread after
    // each piece; it must return quickly.
    using CopyProgress = std::function<void(std::uint64_t copiedSoFar)>;
    // copyFile, telling onCopied how far the copy has come while it runs, so that
    // a long copy can be followed. This default copies with copyFile and tells
    // only the size of the finished copy.
    virtual void copyFileCounting(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const CopyProgress& onCopied) const;
    // The hidden file a copy is made in before it takes the destination's name.
    struct CopyStaging {
        std::filesystem::path path;
        std::optional<FileStatus> file; // the hidden file's, as it was made; absent while it is only named
        FileStatus source;              // the source's, as the copy began: the copy gets its length and times
    };
    // What a copy tells its caller while it runs, on the copying thread, so
    // that a copy cut short at any moment can be found again.
    struct CopyObserver {
        CopyProgress onCopied;
        // Told of the hidden file's name before the file is made (again, with
        // another name, should that one be taken meanwhile); what it throws ends
        // the copy with nothing made.
        std::function<void(const CopyStaging&)> onStagingNamed;
        // Told of the hidden file once it exists and before a byte is copied;
        // what it throws ends the copy, and the hidden file is removed.
        std::function<void(const CopyStaging&)> onStaging;
    };
    // copyFileCounting, telling the observer of the hidden file as well. This
    // default, for gateways that make none, copies with copyFileCounting.
    virtual void copyFileObserved(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const CopyObserver& observer) const;
    // The folder's direct sub-folders, hidden ones left out, in listing order.
    [[nodiscard]] virtual std::vector<std::filesystem::path> subfolders(const std::filesystem::path& of) const = 0;
    virtual void trashFile(const std::filesystem::path& at) const = 0;
    // Whether the item's volume has a Trash it could go to.
    [[nodiscard]] virtual bool hasTrash(const std::filesystem::path& item) const = 0;
    // Removes the item, a folder with its contents.
    virtual void deleteFile(const std::filesystem::path& at) const = 0;
    // The names of the folder's direct children, hidden ones included, unsorted;
    // absent when the folder cannot be listed.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> names(const std::filesystem::path& in) const = 0;
    // Lower-cased name → size of each regular file directly in the folder;
    // absent when the folder cannot be listed.
    [[nodiscard]] virtual std::optional<std::map<std::string, std::uint64_t>> fileSizes(
        const std::filesystem::path& in) const = 0;

    // The form in which names are matched regardless of case: NFC, lower-cased.
    // A name that is not valid UTF-8 only has its ASCII letters lowered, so that
    // distinct such names stay distinct.
    [[nodiscard]] static std::string foldedName(std::string_view name);

protected:
    FileAccessGateway() = default;
    FileAccessGateway(const FileAccessGateway&) = default;
    FileAccessGateway& operator=(const FileAccessGateway&) = default;
};

} // namespace tessary
