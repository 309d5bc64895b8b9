#pragma once

#include "Model/FileAccessGateway.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessary::testing {

// Passes every operation to another gateway (the real one, over a scratch
// folder) unless told to fail it, and records what was asked. Tests running as
// root cannot make the file system refuse a call, so the refusals are scripted
// here. Safe to share between threads.
class ScriptableFileGateway final : public FileAccessGateway {
public:
    explicit ScriptableFileGateway(std::shared_ptr<const FileAccessGateway> inner);

    // The n-th write from now on (counted from 1) fails without touching the disk.
    void failWrite(std::size_t n);
    void refuseTrash();
    void refuseDelete();
    // Every folder reports having no Trash.
    void reportNoTrash();

    // Calls by folder (names, fileSizes, hasTrash) or by file (readData), keyed by path text.
    [[nodiscard]] std::map<std::string, std::size_t> nameListings() const;
    [[nodiscard]] std::map<std::string, std::size_t> sizeListings() const;
    [[nodiscard]] std::map<std::string, std::size_t> reads() const;
    [[nodiscard]] std::size_t trashQuestions() const;
    // Every write, trash move and delete asked for, in order, as "write <path>" and so on.
    [[nodiscard]] std::vector<std::string> changes() const;

    [[nodiscard]] bool fileExists(const std::filesystem::path& at) const override;
    [[nodiscard]] bool isFolder(const std::filesystem::path& at) const override;
    [[nodiscard]] Bytes readData(const std::filesystem::path& at) const override;
    void writeDataAtomically(ByteView data, const std::filesystem::path& to) const override;
    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    [[nodiscard]] std::vector<std::filesystem::path> subfolders(const std::filesystem::path& of) const override;
    void trashFile(const std::filesystem::path& at) const override;
    [[nodiscard]] bool hasTrash(const std::filesystem::path& item) const override;
    void deleteFile(const std::filesystem::path& at) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> names(const std::filesystem::path& in) const override;
    [[nodiscard]] std::optional<std::map<std::string, std::uint64_t>>
    fileSizes(const std::filesystem::path& in) const override;

private:
    std::shared_ptr<const FileAccessGateway> inner_;
    mutable std::mutex lock_;
    std::optional<std::size_t> failingWrite_;
    bool refuseTrash_ = false;
    bool refuseDelete_ = false;
    bool noTrash_ = false;
    mutable std::size_t writes_ = 0;
    mutable std::map<std::string, std::size_t> nameListings_;
    mutable std::map<std::string, std::size_t> sizeListings_;
    mutable std::map<std::string, std::size_t> reads_;
    mutable std::size_t trashQuestions_ = 0;
    mutable std::vector<std::string> changes_;
};

} // namespace tessary::testing
