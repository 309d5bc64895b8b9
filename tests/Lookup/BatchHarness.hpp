#pragma once

#include "Lookup/TMDBMatcherBatch.hpp"
#include "PictureHarness.hpp"
#include "support/TestPictures.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Lookup batches over the fake TMDB server, with queued files in real folders.
namespace tessary::testing {

struct Film {
    std::int64_t id;
    std::string title;
    std::optional<std::string> date = std::nullopt;
    std::optional<std::int64_t> collection = std::nullopt;
    std::optional<std::string> originalTitle = std::nullopt;
    std::optional<std::string> imdb = std::nullopt;
};

class BatchHarness : public PictureHarness {
public:
    // movie/<id> with a credits block (A, then B), its IMDb id and one poster
    // "p<id>.jpg", which the server has.
    void film(const Film& film) {
        std::string json = fmt::format(R"({{"id":{},"title":"{}","overview":"About {}")", film.id, film.title,
                                       film.title);
        if (film.date) json += fmt::format(R"(,"release_date":"{}")", *film.date);
        if (film.originalTitle) json += fmt::format(R"(,"original_title":"{}")", *film.originalTitle);
        if (film.collection) {
            json += fmt::format(R"(,"belongs_to_collection":{{"id":{},"name":"Saga"}})", *film.collection);
        }
        if (film.imdb) json += fmt::format(R"(,"external_ids":{{"imdb_id":"{}"}})", *film.imdb);
        json += R"(,"credits":{"cast":[{"id":1,"name":"A","character":"a","order":0},{"id":2,"name":"B","character":"b","order":1}]})";
        json += fmt::format(R"(,"images":{{"posters":[{{"file_path":"/p{}.jpg","width":200,"height":300}}]}}}})",
                            film.id);
        answer(fmt::format("movie/{}", film.id), json);
        picture(fmt::format("p{}.jpg", film.id), 200, 300);
    }

    std::vector<LookupFileResult> run(const std::vector<LookupFileInput>& inputs, bool fetchArtworkBytes = true,
                                      std::stop_token stop = {}, bool bypassCache = false) {
        return matcher.lookupBatch(inputs, "en-US", "US", fetchArtworkBytes, bypassCache, std::move(stop));
    }

    // Stops the source once the picture has been asked for; the server holds
    // the answer until then.
    void stopAtPicture(const std::string& name, std::stop_source& source) {
        always(name, ScriptedAnswer{.holdUntilReleased = true});
        watcher = std::jthread([this, name, &source](std::stop_token mine) {
            while (!mine.stop_requested()) {
                for (const auto& asked : pictureRequests()) {
                    if (asked == name) {
                        source.request_stop();
                        server.release();
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }

    std::jthread watcher;
};

inline const MatchInfo& matchInfo(const LookupFileResult& result) { return *result.status.asMatched(); }

} // namespace tessary::testing
