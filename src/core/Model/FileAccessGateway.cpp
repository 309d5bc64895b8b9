/*
 * Supplies the fallbacks for gateways that implement only the basic operations, and the name
 * folding shared by all. A call to copyFileObserved passes through copyFileCounting to copyFile,
 * so overriding a later step also serves the earlier ones.
 */
#include "Model/FileAccessGateway.hpp"

#include "Platform/Text.hpp"

#include <system_error>

namespace tessary {

bool FileAccessGateway::isFolder(const std::filesystem::path& at) const {
    if (at.empty()) return false;
    return fileExists(std::filesystem::path(at.native() + "/"));
}

void FileAccessGateway::copyFileCounting(const std::filesystem::path& from, const std::filesystem::path& to,
                                         const CopyProgress& onCopied) const {
    copyFile(from, to);
    std::error_code error;
    // The error-code form does not throw: the copy is already made, so a size that cannot be read
    // only means that no progress is told.
    const std::uintmax_t size = std::filesystem::file_size(to, error);
    if (!error && onCopied) onCopied(size);
}

void FileAccessGateway::copyFileObserved(const std::filesystem::path& from, const std::filesystem::path& to,
                                         const CopyObserver& observer) const {
    copyFileCounting(from, to, observer.onCopied);
}

std::optional<Bytes> FileAccessGateway::readDataLimited(const std::filesystem::path& at, std::uint64_t limit) const {
    Bytes data = readData(at);
    // A file of exactly limit bytes is still returned.
    if (data.size() > limit) return std::nullopt;
    return data;
}

std::string FileAccessGateway::foldedName(std::string_view name) {
    // Every name of every folder a batch lists passes through here, and most are
    // ASCII, which is NFC as it stands: those are lowered in one pass.
    std::string folded(name);
    bool ascii = true;
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii) return folded;
    if (Text::isValidUTF8(name)) return Text::lowercased(Text::nfc(name));
    // The first loop may have lowered part of the text before it stopped, so this starts again
    // from the name and leaves bytes from 0x80 up alone.
    folded.assign(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

} // namespace tessary
