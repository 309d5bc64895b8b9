#pragma once

#include "model/TessaryModel.hpp"

#include "support/FakeServer.hpp"
#include "support/ScratchFolder.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessary::testing {

// A real model whose TMDB client talks to a fake server on 127.0.0.1 that serves
// the JSON answers a test puts under API paths ("tv/100/season/3"), pictures of
// exact sizes, and delays on cue; unknown paths answer 404.
class PickerTestWorld {
public:
    // recordedAnswers: the server also serves the committed TMDB answers (tests/data/tmdb).
    explicit PickerTestWorld(bool recordedAnswers = false);
    ~PickerTestWorld();

    // The answer of "/3/<path>", to every request for it.
    void answer(const std::string& apiPath, std::string json, std::chrono::milliseconds delay = {}, int status = 200);
    // The full-size picture at the TMDB file path ("/p.jpg"), as the image service serves it.
    void picture(const std::string& filePath, const Bytes& bytes, std::chrono::milliseconds delay = {});
    // Every request path so far that begins with the prefix ("/3/", "/t/p/w342/").
    [[nodiscard]] std::vector<std::string> requestsTo(const std::string& prefix) const;
    // Queues the file and returns its id.
    UUID queue(QueuedFileItem item);

    ScratchFolder folder;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<TessaryModel> model;

private:
    mutable std::mutex mutex_;
    std::map<std::string, ScriptedAnswer> answers_;
};

// TMDB picture JSON: {"file_path": path, "width": w, "height": h, "iso_639_1": language}.
std::string imageJSON(const std::string& path, int width, int height, const std::string& language = "");
// A list of pictures, joined into a JSON array.
std::string jsonArray(const std::vector<std::string>& elements);

// Candidates as the last lookup stores them.
ArtworkCandidate storedCandidate(const std::string& path, ArtworkSlotKind slot, int width, int height,
                                 const std::string& source = "tmdb");

// An episode of series 100, season and episode as given, with the series title.
QueuedFileItem episodeItem(std::int64_t season, std::int64_t episode);
// A film with TMDB id 77, released 1987.
QueuedFileItem filmItem();

} // namespace tessary::testing
