/*
 * Fills a fake TMDB server with known answers and runs lookup batches against it. A test first
 * registers films, shows or seasons, each of which stores a JSON answer together with the pictures
 * that answer names, then queues files and calls run. Registration has to come first, because the
 * batch sends its requests during run. The free helpers serve the two ends of that path: one
 * builds a tagged Matroska file to queue, another unwraps a matched result.
 */
#pragma once

#include "LookupTestSupport.hpp"
#include "Lookup/TMDBMatcherBatch.hpp"
#include "Matroska/MatroskaParser.hpp"
#include "PictureHarness.hpp"
#include "support/ExternalTool.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Lookup batches over the fake TMDB server, with queued files in real folders.
namespace tessary::testing {

// An empty optional leaves its key out of the movie answer instead of sending null. The texts go
// into the JSON unescaped, so a title must not hold a quote or a backslash.
struct Film {
    std::int64_t id;
    std::string title;
    std::optional<std::string> date = std::nullopt;
    // Only the id varies; the collection is named "Saga" for every film.
    std::optional<std::int64_t> collection = std::nullopt;
    std::optional<std::string> originalTitle = std::nullopt;
    std::optional<std::string> imdb = std::nullopt;
};

struct Show {
    std::int64_t id;
    std::string name;
    // Sent exactly as spelled here, which lets a test try unusual letter case.
    std::optional<std::string> status = std::nullopt;
    std::optional<std::string> imdb = std::nullopt;
};

// One episode of a season answer; its id is <series><season 2 digits><episode 2 digits>.
struct Episode {
    std::int64_t number;
    std::string name;
    // When false, the answer has no still_path and no still is put on the server.
    bool still = true;
};

// Series 77, season 1, episode 2 gives 770102. Ids stay distinct only while season and episode are
// below 100: season 1 episode 100 and season 2 episode 0 would both give 770200.
[[nodiscard]] inline std::int64_t episodeID(std::int64_t series, std::int64_t season, std::int64_t episode) {
    return series * 10'000 + season * 100 + episode;
}

// The series the episode batches look up: tv/77, named "Show".
inline const Show show{.id = 77, .name = "Show"};

// Episodes 1 to count, named "Episode <n>".
[[nodiscard]] inline std::vector<Episode> numbered(std::int64_t count) {
    std::vector<Episode> episodes;
    // A count of zero gives an empty list. The still flag keeps its default, so each of these
    // episodes has a picture.
    for (std::int64_t n = 1; n <= count; ++n) episodes.push_back({n, fmt::format("Episode {}", n)});
    return episodes;
}

class BatchHarness : public PictureHarness {
public:
    // movie/<id> with a credits block (A, then B), its IMDb id and one poster
    // "p<id>.jpg", which the server has.
    void film(const Film& film) {
        // The object stays open while the optional keys are added, each bringing its own leading
        // comma. The images part at the end closes it, so a new key must go in before that.
        std::string json = fmt::format(R"({{"id":{},"title":"{}","overview":"About {}")", film.id, film.title,
                                       film.title);
        if (film.date) json += fmt::format(R"(,"release_date":"{}")", *film.date);
        if (film.originalTitle) json += fmt::format(R"(,"original_title":"{}")", *film.originalTitle);
        if (film.collection) {
            json += fmt::format(R"(,"belongs_to_collection":{{"id":{},"name":"Saga"}})", *film.collection);
        }
        if (film.imdb) json += fmt::format(R"(,"external_ids":{{"imdb_id":"{}"}})", *film.imdb);
        // A plain literal, not a format string, so its braces are single where the neighbouring
        // lines double them.
        json += R"(,"credits":{"cast":[{"id":1,"name":"A","character":"a","order":0},{"id":2,"name":"B","character":"b","order":1}]})";
        json += fmt::format(R"(,"images":{{"posters":[{{"file_path":"/p{}.jpg","width":200,"height":300}}]}}}})",
                            film.id);
        answer(fmt::format("movie/{}", film.id), json);
        picture(fmt::format("p{}.jpg", film.id), 200, 300);
    }

    // tv/<id>, first aired 2008-01-20, with a poster "sp<id>.jpg" and a backdrop
    // "sb<id>.jpg", both on the server.
    void show(const Show& show) {
        // Left without its closing brace, which is added when the answer is registered, after the
        // optional keys.
        std::string json = fmt::format(R"({{"id":{0},"name":"{1}","overview":"About {1}","first_air_date":"2008-01-20",)"
                                       R"("poster_path":"/sp{0}.jpg","backdrop_path":"/sb{0}.jpg")",
                                       show.id, show.name);
        if (show.status) json += fmt::format(R"(,"status":"{}")", *show.status);
        if (show.imdb) json += fmt::format(R"(,"external_ids":{{"imdb_id":"{}"}})", *show.imdb);
        answer(fmt::format("tv/{}", show.id), json + "}");
        picture(fmt::format("sp{}.jpg", show.id), 200, 300);
        picture(fmt::format("sb{}.jpg", show.id), 1280, 720);
    }
    // tv/<series>/season/<number> with a poster "pp<series>_<number>.jpg" and
    // each episode's 1280 x 720 still "st<episode id>.jpg", all on the server.
    void season(std::int64_t series, std::int64_t number, const std::vector<Episode>& episodes) {
        std::string list;
        for (const auto& episode : episodes) {
            const auto id = episodeID(series, number, episode.number);
            // The comma goes before each entry but the first, so an empty episode list still gives
            // the valid array [].
            if (!list.empty()) list += ",";
            list += fmt::format(R"({{"id":{},"episode_number":{},"season_number":{},"name":"{}",)"
                                R"("overview":"Plot of {}")",
                                id, episode.number, number, episode.name, episode.name);
            if (episode.still) {
                list += fmt::format(R"(,"still_path":"/st{}.jpg")", id);
                picture(fmt::format("st{}.jpg", id), 1280, 720);
            }
            list += "}";
        }
        // Season 0 is named "Specials"; another number n is named "Season n".
        answer(fmt::format("tv/{}/season/{}", series, number),
               fmt::format(R"({{"id":{0}{1},"season_number":{1},"name":"{2}","overview":"Season plot",)"
                           R"("poster_path":"/pp{0}_{1}.jpg","episodes":[{3}]}})",
                           series, number, number == 0 ? "Specials" : fmt::format("Season {}", number), list));
        picture(fmt::format("pp{}_{}.jpg", series, number), 200, 300);
    }

    // The last two parameters are in the opposite order to lookupBatch's. A call such as
    // run(inputs, false, {}, true) downloads no pictures, can't be stopped and bypasses the cache.
    std::vector<LookupFileResult> run(const std::vector<LookupFileInput>& inputs, bool fetchArtworkBytes = true,
                                      std::stop_token stop = {}, bool bypassCache = false) {
        return matcher.lookupBatch(inputs, "en-US", "US", fetchArtworkBytes, bypassCache, std::move(stop));
    }

    // Stops the source once the picture has been asked for; the server holds
    // the answer until then.
    void stopAtPicture(const std::string& name, std::stop_source& source) {
        // The hold is set before the thread starts and before the batch runs; otherwise the
        // picture could be delivered before the stop.
        always(name, ScriptedAnswer{.holdUntilReleased = true});
        // The source is captured by reference, so it must outlive the thread's use of it. The
        // thread also ends through its own token, in case the picture is never asked for.
        watcher = std::jthread([this, name, &source](std::stop_token mine) {
            while (!mine.stop_requested()) {
                for (const auto& asked : pictureRequests()) {
                    if (asked == name) {
                        // The stop comes before the release, so the batch is already stopped when
                        // the held answer arrives.
                        source.request_stop();
                        server.release();
                        return;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }

    // As a member of the derived class it is destroyed before the base: it is told to stop and
    // joined while the server it polls still exists.
    std::jthread watcher;
};

// A real file at the path whose whole-file tags at the level a tagging program
// wrote, as our parser reads it.
inline std::shared_ptr<const MatroskaFile> taggedCopy(const ScratchFolder& scratch, const std::filesystem::path& video,
                                                      const std::vector<SimpleValue>& values,
                                                      std::uint64_t level = 50) {
    std::filesystem::create_directories(video.parent_path());
    // Throws if the target exists, so each call needs a path of its own.
    std::filesystem::copy_file(TestData::path("ffmpeg-stream.mkv"), video);
    // Level 50 is Matroska's film or episode level and 70 the collection level, which for an
    // episode is the series. Names and values are not escaped, so they must not contain XML markup
    // characters.
    std::string xml = fmt::format(
        R"(<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>{}</TargetTypeValue></Targets>)", level);
    for (const auto& value : values) {
        xml += fmt::format("<Simple><Name>{}</Name><String>{}</String></Simple>", value.name, value.value);
    }
    const auto tags = scratch.write("tags.xml", xml + "</Tag></Tags>");
    // The tool has finished when this returns, so a later call may use the name tags.xml again.
    const auto result = ExternalTool::run("mkvpropedit", {video.string(), "--tags", "global:" + tags.string()});
    // A warning also gives a nonzero exit status and so fails the setup.
    if (result.exitStatus != 0) throw std::runtime_error(result.errors);
    return std::make_shared<const MatroskaFile>(MatroskaParser::parse(video, ClusterScan::automatic));
}

// The result must be matched, since the pointer is dereferenced unchecked; assert that first. The
// reference points into the result and lives no longer than it.
inline const MatchInfo& matchInfo(const LookupFileResult& result) { return *result.status.asMatched(); }

} // namespace tessary::testing
