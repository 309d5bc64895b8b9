/*
 * Declares a counting decorator for FileAccessGateway: code under test receives it as an ordinary
 * gateway, while the test keeps hold of it to query the counts. The overrides are const as the
 * interface demands, so the counters and their mutex are mutable.
 */
#pragma once

#include "Model/FileAccessGateway.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tessary::testing {

// Passes every operation to another gateway and counts the folder listings (of
// names, and of sub-folders apart), existence tests and file reads (whole or
// limited), by the path as asked. Safe to share between threads.
class CountingFileGateway final : public FileAccessGateway {
public:
    // The inner gateway must not be null, because the operations are forwarded to it without a
    // check.
    explicit CountingFileGateway(std::shared_ptr<const FileAccessGateway> inner);

    // The folder must be spelled as the code under test spelled it: paths are compared as strings,
    // so "/a/b" and "/a/./b" have separate counts. An unknown path gives 0.
    [[nodiscard]] std::size_t listings(const std::filesystem::path& folder) const;
    [[nodiscard]] std::size_t totalListings() const;
    [[nodiscard]] std::size_t subfolderListings(const std::filesystem::path& folder) const;
    // The sum over all folders, kept apart from totalListings(), which does not include these.
    [[nodiscard]] std::size_t totalSubfolderListings() const;
    [[nodiscard]] std::size_t existenceTests() const;
    [[nodiscard]] std::size_t reads(const std::filesystem::path& file) const;
    // Every path read, with how often.
    [[nodiscard]] std::map<std::string, std::size_t> allReads() const;

    [[nodiscard]] bool fileExists(const std::filesystem::path& at) const override;
    [[nodiscard]] Bytes readData(const std::filesystem::path& at) const override;
    [[nodiscard]] std::optional<Bytes> readDataLimited(const std::filesystem::path& at,
                                                       std::uint64_t limit) const override;
    void writeDataAtomically(ByteView data, const std::filesystem::path& to) const override;
    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    [[nodiscard]] std::vector<std::filesystem::path> subfolders(const std::filesystem::path& of) const override;
    void trashFile(const std::filesystem::path& at) const override;
    [[nodiscard]] bool hasTrash(const std::filesystem::path& item) const override;
    void deleteFile(const std::filesystem::path& at) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> names(const std::filesystem::path& in) const override;
    [[nodiscard]] std::optional<std::map<std::string, std::uint64_t>> fileSizes(
        const std::filesystem::path& in) const override;

private:
    std::shared_ptr<const FileAccessGateway> inner_;
    // Guards the four counters below; inner_ is set once in the constructor and needs no lock.
    mutable std::mutex lock_;
    mutable std::map<std::string, std::size_t> listings_;
    mutable std::map<std::string, std::size_t> subfolderListings_;
    mutable std::size_t existenceTests_ = 0;
    mutable std::map<std::string, std::size_t> reads_;
};

} // namespace tessary::testing
