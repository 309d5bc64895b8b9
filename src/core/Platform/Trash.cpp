/*
 * Hands a path to GIO and turns its answer into the program's own terms. Moving an item throws a
 * FileError whose errno is mapped from GIO's code, while asking whether it can be moved folds each
 * failure into false. Both load the library before they make any other GIO call, and smart
 * pointers give back the objects GIO returns.
 */
#include "Platform/Trash.hpp"

#include "Platform/FileError.hpp"
#include "Platform/GioLibrary.hpp"

#include <cerrno>
#include <memory>
#include <string>

namespace tessary::Trash {

using namespace GioLibrary;

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The nearest errno for GIO's codes, so callers can tell a missing item from a
// refused one without reading GIO's text.
int errnoFor(const GError& error) {
    // A GIO code has a meaning only within its error domain, so the same number from another
    // domain becomes the general EIO.
    if (error.domain != G_IO_ERROR) return EIO;
    switch (static_cast<GIOErrorEnum>(error.code)) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED: return ENOTSUP;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_READ_ONLY: return EROFS;
    case G_IO_ERROR_INVALID_FILENAME: return EINVAL;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
    case G_IO_ERROR_BUSY: return EBUSY;
    default: return EIO;
    }
}

} // namespace

void moveToTrash(const std::filesystem::path& item) {
    if (!GioLibrary::load()) {
        throw FileError("move to the Trash", item, std::make_error_code(std::errc::not_supported),
                        "GIO could not be loaded.");
    }
    GObjectPtr<GFile> file(g_file_new_for_path(item.c_str()));
    GError* raw = nullptr;
    if (g_file_trash(file.get(), nullptr, &raw)) return;
    // The caller owns the error GIO allocated. It stays alive while the exception is built from
    // its message and is freed as the throw unwinds.
    GErrorPtr error(raw);
    if (!error) throw FileError::fromErrno("move to the Trash", item, EIO);
    throw FileError("move to the Trash", item, std::error_code(errnoFor(*error), std::generic_category()),
                    error->message);
}

bool canTrash(const std::filesystem::path& item) noexcept {
    if (!GioLibrary::load()) return false;
    GObjectPtr<GFile> file(g_file_new_for_path(item.c_str()));
    GError* raw = nullptr;
    // A symbolic link is asked about itself and not about its target, so a dangling link can still
    // get an answer.
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                                 G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &raw));
    if (!info) {
        if (raw) g_error_free(raw);
        return false;
    }
    return g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH) != FALSE;
}

} // namespace tessary::Trash
