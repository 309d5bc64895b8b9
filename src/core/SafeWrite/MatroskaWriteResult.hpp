#pragma once

#include "Matroska/MatroskaFile.hpp"
#include "SafeWrite/WriteCheck.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// What one write did.
struct MatroskaWriteResult {
    std::filesystem::path outputURL; // the file written: the given one in place, else the new copy
    double durationSeconds = 0;      // wall-clock time of the whole write
    std::optional<std::string> clusterSHA256Hex; // with wholeFile: the cluster hash before the write
    std::int64_t tagsWrittenCount = 0;           // tags of the list the write aimed for
    std::vector<std::string> attachmentsWrittenNames;
    bool usedNewCopy = false;
    WriteCheck check = WriteCheck::wholeFile; // never automatic
    // The structure read back from the disk; with nothing to write, the one read or reused.
    std::optional<MatroskaFile> parsedAfterWrite;
    // The node written in place (or read, with nothing to write): a read of the
    // path that finds another node reads another file.
    std::optional<FileStatus> writtenNode;
    std::vector<std::string> skipMarkerNotes; // the skip planner's notes when its chapters were written
    bool chaptersImported = false;

    // parsedAfterWrite, writtenNode, skipMarkerNotes and chaptersImported take no part.
    bool operator==(const MatroskaWriteResult& other) const {
        return outputURL == other.outputURL && durationSeconds == other.durationSeconds &&
               clusterSHA256Hex == other.clusterSHA256Hex && tagsWrittenCount == other.tagsWrittenCount &&
               attachmentsWrittenNames == other.attachmentsWrittenNames && usedNewCopy == other.usedNewCopy &&
               check == other.check;
    }
};

} // namespace tessary
