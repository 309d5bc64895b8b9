#pragma once

#include "Matroska/MatroskaFile.hpp"
#include "model/WorkPool.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessary {

class ChapterList;

// A queued file's parsed structure, or none, never changed once made: copies
// share it. Every worker handed a file (its write preview, its save, its skip
// lookup, a lookup) takes it as a pointer, where a copy of a file of 100,000
// chapters would hold the main thread for tens of milliseconds. Read like a
// std::optional<MatroskaFile>; a new structure replaces the old one whole.
class SharedMatroskaFile {
public:
    SharedMatroskaFile() noexcept = default;
    SharedMatroskaFile(std::nullopt_t) noexcept {}
    SharedMatroskaFile(MatroskaFile file) : file_(share(std::move(file))) {}
    SharedMatroskaFile(std::optional<MatroskaFile> file) {
        if (file) file_ = share(std::move(*file));
    }

    [[nodiscard]] bool has_value() const noexcept { return file_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Only while has_value().
    [[nodiscard]] const MatroskaFile& operator*() const noexcept { return *file_; }
    [[nodiscard]] const MatroskaFile* operator->() const noexcept { return file_.get(); }
    void reset() noexcept {
        file_.reset();
        chapters_.reset();
        plainRenames_.reset();
    }

    // The structure itself, for a holder that outlives this one; null when none.
    [[nodiscard]] const std::shared_ptr<const MatroskaFile>& shared() const noexcept { return file_; }

    // The list of the structure's own chapters (no import), made with it on the
    // worker that read it, so that showing a file of 100,000 chapters does not
    // work through them on the main thread; null when it was not made.
    [[nodiscard]] const std::shared_ptr<const ChapterList>& chapters() const noexcept { return chapters_; }
    // How many chapter names a save would change with neither an import nor typed
    // names, counted with the list; absent when it was not.
    [[nodiscard]] std::optional<std::size_t> plainRenames() const noexcept { return plainRenames_; }
    // The list must be made from this structure's editions.
    void attachChapters(std::shared_ptr<const ChapterList> list, std::size_t plainRenames) noexcept {
        chapters_ = std::move(list);
        plainRenames_ = plainRenames;
    }

private:
    // The structure, freed off the main thread when its last holder there lets
    // it go: freeing a file of 100,000 chapters would hold the window for
    // milliseconds.
    static std::shared_ptr<const MatroskaFile> share(MatroskaFile file);

    std::shared_ptr<const MatroskaFile> file_;
    std::shared_ptr<const ChapterList> chapters_;
    std::optional<std::size_t> plainRenames_;
};

// Runs release as a job of the lane where parsed files are freed (ReleaseLane):
// for what the main thread would otherwise free of a
// worker's making. Such a free takes the lock of the worker's heap, which the
// worker may hold while the machine's other programs keep it waiting, and the
// window with it. With no lane, or once it has closed, release runs here.
void releaseOffMainThread(std::move_only_function<void()> release);

// While it lives, releases go to its pool: the newest alive of them, so that
// the model made last is the one whose pool frees (the program has one).
class ReleaseLane {
public:
    explicit ReleaseLane(const std::shared_ptr<WorkPool>& pool);
    ~ReleaseLane();
    ReleaseLane(const ReleaseLane&) = delete;
    ReleaseLane& operator=(const ReleaseLane&) = delete;
};

// Frees `spent` (a worker's making) on that thread.
template <class T> void freeOffMainThread(T spent) {
    releaseOffMainThread([held = std::optional<T>(std::move(spent))]() mutable { held.reset(); });
}

// Whether this is the thread of the application's event loop.
[[nodiscard]] bool onMainThread() noexcept;

// A T shared between workers and the main thread that is freed on the release
// lane when its last holder on the main thread lets it go, wherever that is: a
// file's structure, its list of 100,000 chapters.
template <class T, class... Args> std::shared_ptr<T> makeFreedOffMainThread(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* made) {
        if (!onMainThread()) {
            delete made;
            return;
        }
        releaseOffMainThread([held = std::unique_ptr<T>(made)]() mutable { held.reset(); });
    });
}

} // namespace tessary
