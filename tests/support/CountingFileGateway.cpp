/*
 * Forwards file operations to an inner gateway and keeps tallies of some of them, so a test can
 * ask afterwards how often a path was touched. A counted operation takes the lock, raises its
 * counter, lets the lock go and then calls the inner gateway. The query methods take the same lock
 * and read the counters without changing them. Counters grow for the life of the object, so a test
 * that wants the cost of one step compares values from before and after it.
 */
#include "support/CountingFileGateway.hpp"

#include <utility>

namespace tessary::testing {

CountingFileGateway::CountingFileGateway(std::shared_ptr<const FileAccessGateway> inner) : inner_(std::move(inner)) {}

std::size_t CountingFileGateway::listings(const std::filesystem::path& folder) const {
    const std::lock_guard guard(lock_);
    // Looks up with find, since operator[] would add a zero entry for a path that was asked about
    // but not listed.
    const auto found = listings_.find(folder.string());
    return found == listings_.end() ? 0 : found->second;
}

std::size_t CountingFileGateway::totalListings() const {
    const std::lock_guard guard(lock_);
    std::size_t total = 0;
    for (const auto& [folder, count] : listings_) total += count;
    return total;
}

std::size_t CountingFileGateway::subfolderListings(const std::filesystem::path& folder) const {
    const std::lock_guard guard(lock_);
    const auto found = subfolderListings_.find(folder.string());
    return found == subfolderListings_.end() ? 0 : found->second;
}

std::size_t CountingFileGateway::totalSubfolderListings() const {
    const std::lock_guard guard(lock_);
    std::size_t total = 0;
    for (const auto& [folder, count] : subfolderListings_) total += count;
    return total;
}

std::size_t CountingFileGateway::existenceTests() const {
    const std::lock_guard guard(lock_);
    return existenceTests_;
}

std::size_t CountingFileGateway::reads(const std::filesystem::path& file) const {
    const std::lock_guard guard(lock_);
    const auto found = reads_.find(file.string());
    return found == reads_.end() ? 0 : found->second;
}

std::map<std::string, std::size_t> CountingFileGateway::allReads() const {
    const std::lock_guard guard(lock_);
    // Copied while the lock is held, so the caller's map stays as it was when later reads are
    // counted.
    return reads_;
}

bool CountingFileGateway::fileExists(const std::filesystem::path& at) const {
    {
        // The inner block ends the lock before the forwarded call, so slow file work in one thread
        // does not hold up the others.
        const std::lock_guard guard(lock_);
        ++existenceTests_;
    }
    return inner_->fileExists(at);
}

Bytes CountingFileGateway::readData(const std::filesystem::path& at) const {
    {
        const std::lock_guard guard(lock_);
        // Counted before the read, so one that throws still counts.
        ++reads_[at.string()];
    }
    return inner_->readData(at);
}

std::optional<Bytes> CountingFileGateway::readDataLimited(const std::filesystem::path& at,
                                                          std::uint64_t limit) const {
    {
        const std::lock_guard guard(lock_);
        // Shares the map with readData: one whole and one limited read of the same file make
        // reads() return 2. The limit leaves no trace in the count.
        ++reads_[at.string()];
    }
    return inner_->readDataLimited(at, limit);
}

void CountingFileGateway::writeDataAtomically(ByteView data, const std::filesystem::path& to) const {
    inner_->writeDataAtomically(data, to);
}

void CountingFileGateway::copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const {
    inner_->copyFile(from, to);
}

std::vector<std::filesystem::path> CountingFileGateway::subfolders(const std::filesystem::path& of) const {
    {
        const std::lock_guard guard(lock_);
        ++subfolderListings_[of.string()];
    }
    return inner_->subfolders(of);
}

void CountingFileGateway::trashFile(const std::filesystem::path& at) const { inner_->trashFile(at); }

bool CountingFileGateway::hasTrash(const std::filesystem::path& item) const { return inner_->hasTrash(item); }

void CountingFileGateway::deleteFile(const std::filesystem::path& at) const { inner_->deleteFile(at); }

std::optional<std::vector<std::string>> CountingFileGateway::names(const std::filesystem::path& in) const {
    {
        const std::lock_guard guard(lock_);
        ++listings_[in.string()];
    }
    return inner_->names(in);
}

std::optional<std::map<std::string, std::uint64_t>> CountingFileGateway::fileSizes(
    const std::filesystem::path& in) const {
    // Passed on uncounted; a call here does not show up in listings().
    return inner_->fileSizes(in);
}

} // namespace tessary::testing
