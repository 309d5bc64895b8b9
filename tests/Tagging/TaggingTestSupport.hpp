#pragma once

#include "Model/MediaMetadata.hpp"
#include "Model/TagWriteOptions.hpp"
#include "Platform/Base64.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessary::testing {

// The bytes of the font attachment every sample file gets: no real font, only
// bytes no writer has any reason to change.
[[nodiscard]] Bytes fontBytes();

// A copy of a committed sample MKV at path, given by mkvmerge a "kodi-metadata"
// attachment holding oldNFO and a font attachment "font.ttf", in that order.
void makeSampleMKV(const std::filesystem::path& path, const Bytes& oldNFO,
                   const std::string& sample = "ffmpeg-cues.mkv");

// The film "Heat" as an earlier version of the program described it: the
// unmarked document a "kodi-metadata" attachment and an old NFO file hold.
[[nodiscard]] Bytes oldFilmNFO();

// Every switch as given; sidecars beside the video are not overwritten.
[[nodiscard]] TagWriteOptions switches(bool embedded, bool sidecarNFO, bool sidecarArtwork,
                                       SaveMode mode = SaveMode::inPlace);

// Counts the times a file is opened from now on, by anyone, through inotify.
class OpenWatch {
public:
    explicit OpenWatch(const std::filesystem::path& file);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // The opens seen since the watch began.
    [[nodiscard]] std::size_t opens();

private:
    int descriptor_;
    std::size_t opens_ = 0;
};

} // namespace tessary::testing
