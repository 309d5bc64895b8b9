#pragma once

#include "Model/FileAccessGateway.hpp"
#include "Platform/FileHandle.hpp"

#include <cstddef>

namespace tessary {

// The gateway over this computer's file systems (POSIX calls, the desktop Trash
// through GIO). Every change is synced to disk before the call returns.
class LocalFileAccessGateway final : public FileAccessGateway {
public:
    LocalFileAccessGateway() = default;

    [[nodiscard]] bool fileExists(const std::filesystem::path& at) const override;
    [[nodiscard]] bool isFolder(const std::filesystem::path& at) const override;
    [[nodiscard]] Bytes readData(const std::filesystem::path& at) const override;
    // Stops reading as soon as the file proves longer than the limit.
    [[nodiscard]] std::optional<Bytes> readDataLimited(const std::filesystem::path& at,
                                                       std::uint64_t limit) const override;
    void writeDataAtomically(ByteView data, const std::filesystem::path& to) const override;
    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    // Tells the bytes copied after every piece of at most copyPieceSize bytes.
    void copyFileCounting(const std::filesystem::path& from, const std::filesystem::path& to,
                          const CopyProgress& onCopied) const override;
    // The copy is made in a hidden file ".tessary-<16 hexadecimal digits>.tmp"
    // beside the destination, renamed over it once complete and synced.
    void copyFileObserved(const std::filesystem::path& from, const std::filesystem::path& to,
                          const CopyObserver& observer) const override;

    // The most bytes copied between two reports of a copy's progress, and by one
    // system call (as FileHandle's reads and writes).
    static constexpr std::size_t copyPieceSize = FileHandle::largestTransfer;
    [[nodiscard]] std::vector<std::filesystem::path> subfolders(const std::filesystem::path& of) const override;
    void trashFile(const std::filesystem::path& at) const override;
    [[nodiscard]] bool hasTrash(const std::filesystem::path& item) const override;
    void deleteFile(const std::filesystem::path& at) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> names(const std::filesystem::path& in) const override;
    [[nodiscard]] std::optional<std::map<std::string, std::uint64_t>> fileSizes(
        const std::filesystem::path& in) const override;
};

} // namespace tessary
