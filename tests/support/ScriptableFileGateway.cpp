/*
 * Passes file operations to a wrapped gateway, noting many of them first and refusing the ones a
 * test has scripted to fail. Each noted call takes the mutex, updates its counter or log, checks
 * its switch, and leaves the locked block before reaching the wrapped gateway, so a slow disk
 * operation does not hold up other threads. A refusal is thrown or returned inside that block, so
 * the wrapped gateway is not called at all. Existence checks, folder checks, copies and subfolder
 * listings are forwarded unrecorded.
 */
#include "support/ScriptableFileGateway.hpp"

#include "Platform/FileError.hpp"

#include <cerrno>
#include <utility>

namespace tessary::testing {

namespace fs = std::filesystem;

ScriptableFileGateway::ScriptableFileGateway(std::shared_ptr<const FileAccessGateway> inner)
    : inner_(std::move(inner)) {}

void ScriptableFileGateway::failWrite(std::size_t n) {
    const std::lock_guard guard(lock_);
    // Counts from the writes already asked for: after two writes, failWrite(1) stores 3 and the
    // next write fails. A second call replaces the earlier target.
    failingWrite_ = writes_ + n;
}

void ScriptableFileGateway::refuseTrash() {
    const std::lock_guard guard(lock_);
    refuseTrash_ = true;
}

void ScriptableFileGateway::refuseDelete() {
    const std::lock_guard guard(lock_);
    refuseDelete_ = true;
}

void ScriptableFileGateway::reportNoTrash() {
    const std::lock_guard guard(lock_);
    noTrash_ = true;
}

std::map<std::string, std::size_t> ScriptableFileGateway::nameListings() const {
    // The copy is made under the lock, so the caller holds a snapshot that later calls cannot
    // change.
    const std::lock_guard guard(lock_);
    return nameListings_;
}

std::map<std::string, std::size_t> ScriptableFileGateway::sizeListings() const {
    const std::lock_guard guard(lock_);
    return sizeListings_;
}

std::map<std::string, std::size_t> ScriptableFileGateway::reads() const {
    const std::lock_guard guard(lock_);
    return reads_;
}

std::size_t ScriptableFileGateway::trashQuestions() const {
    const std::lock_guard guard(lock_);
    return trashQuestions_;
}

std::vector<std::string> ScriptableFileGateway::changes() const {
    const std::lock_guard guard(lock_);
    return changes_;
}

bool ScriptableFileGateway::fileExists(const fs::path& at) const { return inner_->fileExists(at); }

bool ScriptableFileGateway::isFolder(const fs::path& at) const { return inner_->isFolder(at); }

Bytes ScriptableFileGateway::readData(const fs::path& at) const {
    {
        const std::lock_guard guard(lock_);
        // Counted before the read, so a read that throws is counted too.
        ++reads_[at.native()];
    }
    return inner_->readData(at);
}

void ScriptableFileGateway::writeDataAtomically(ByteView data, const fs::path& to) const {
    {
        const std::lock_guard guard(lock_);
        ++writes_;
        // Logged ahead of the failure check, so a refused write still appears in changes().
        changes_.push_back("write " + to.native());
        // An unset target equals no count. Because the test is for equality, only the chosen write
        // fails and the following ones go through.
        if (failingWrite_ == writes_) throw FileError::fromErrno("save", to, ENOSPC);
    }
    inner_->writeDataAtomically(data, to);
}

void ScriptableFileGateway::copyFile(const fs::path& from, const fs::path& to) const { inner_->copyFile(from, to); }

std::vector<fs::path> ScriptableFileGateway::subfolders(const fs::path& of) const { return inner_->subfolders(of); }

void ScriptableFileGateway::trashFile(const fs::path& at) const {
    {
        const std::lock_guard guard(lock_);
        changes_.push_back("trash " + at.native());
        if (refuseTrash_) throw FileError::fromErrno("move to the Trash", at, EACCES);
    }
    inner_->trashFile(at);
}

bool ScriptableFileGateway::hasTrash(const fs::path& item) const {
    {
        const std::lock_guard guard(lock_);
        ++trashQuestions_;
        // The question has been counted by now, even though the wrapped gateway is not asked.
        if (noTrash_) return false;
    }
    return inner_->hasTrash(item);
}

void ScriptableFileGateway::deleteFile(const fs::path& at) const {
    {
        const std::lock_guard guard(lock_);
        changes_.push_back("delete " + at.native());
        if (refuseDelete_) throw FileError::fromErrno("delete", at, EACCES);
    }
    inner_->deleteFile(at);
}

std::optional<std::vector<std::string>> ScriptableFileGateway::names(const fs::path& in) const {
    {
        const std::lock_guard guard(lock_);
        ++nameListings_[in.native()];
    }
    return inner_->names(in);
}

std::optional<std::map<std::string, std::uint64_t>> ScriptableFileGateway::fileSizes(const fs::path& in) const {
    {
        const std::lock_guard guard(lock_);
        ++sizeListings_[in.native()];
    }
    return inner_->fileSizes(in);
}

} // namespace tessary::testing
