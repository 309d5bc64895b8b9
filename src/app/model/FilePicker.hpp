#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// What an open panel is asked to show: one file or one folder to choose.
struct FilePickerRequest {
    enum class Choose { file, folder };

    std::string title;
    std::string message;
    Choose choose = Choose::file;
    // The folder the panel opens in; the panel's own choice when absent.
    std::optional<std::filesystem::path> startFolder = std::nullopt;
    // The MIME types offered first (files only); any file may still be chosen
    // when otherTypesAllowed is set.
    std::vector<std::string> mimeTypes;
    bool otherTypesAllowed = true;

    bool operator==(const FilePickerRequest&) const = default;
};

// The open panels the model asks for, supplied by the windows (the model links
// Qt Core only). The answer is the chosen path, or absent when the user
// cancelled; it may come before pick returns (a modal panel runs a nested
// event loop) or later, always on the main thread, and at most once. The model
// finds its file again by id when the answer comes.
class FilePicker {
public:
    using Answer = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~FilePicker() = default;
    virtual void pick(const FilePickerRequest& request, Answer answer) = 0;
};

} // namespace tessary
