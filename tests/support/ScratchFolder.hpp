#pragma once

#include <filesystem>
#include <string_view>

namespace tessary::testing {

// A new empty folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Creates the file (and its folders) holding the text; returns its path.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents = {}) const;
    // Creates the folder chain; returns its path.
    std::filesystem::path folder(const std::filesystem::path& relative) const;

private:
    std::filesystem::path path_;
};

} // namespace tessary::testing
