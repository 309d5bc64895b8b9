#include "support/ReadCountingGateway.hpp"

#include <utility>

namespace tessary::testing {

ReadCountingGateway::ReadCountingGateway(std::shared_ptr<const FileAccessGateway> inner) : inner_(std::move(inner)) {}

std::size_t ReadCountingGateway::reads(const std::filesystem::path& file) const {
    const std::lock_guard guard(lock_);
    const auto found = reads_.find(file.string());
    return found == reads_.end() ? 0 : found->second;
}

std::map<std::string, std::size_t> ReadCountingGateway::allReads() const {
    const std::lock_guard guard(lock_);
    return reads_;
}

bool ReadCountingGateway::fileExists(const std::filesystem::path& at) const { return inner_->fileExists(at); }

Bytes ReadCountingGateway::readData(const std::filesystem::path& at) const {
    {
        const std::lock_guard guard(lock_);
        ++reads_[at.string()];
    }
    return inner_->readData(at);
}

void ReadCountingGateway::writeDataAtomically(ByteView data, const std::filesystem::path& to) const {
    inner_->writeDataAtomically(data, to);
}

void ReadCountingGateway::copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const {
    inner_->copyFile(from, to);
}

std::vector<std::filesystem::path> ReadCountingGateway::subfolders(const std::filesystem::path& of) const {
    return inner_->subfolders(of);
}

void ReadCountingGateway::trashFile(const std::filesystem::path& at) const { inner_->trashFile(at); }

bool ReadCountingGateway::hasTrash(const std::filesystem::path& item) const { return inner_->hasTrash(item); }

void ReadCountingGateway::deleteFile(const std::filesystem::path& at) const { inner_->deleteFile(at); }

std::optional<std::vector<std::string>> ReadCountingGateway::names(const std::filesystem::path& in) const {
    return inner_->names(in);
}

std::optional<std::map<std::string, std::uint64_t>> ReadCountingGateway::fileSizes(
    const std::filesystem::path& in) const {
    return inner_->fileSizes(in);
}

} // namespace tessary::testing
