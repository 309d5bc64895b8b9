/*
 * Puts a model in front of a local fake server and answers its TMDB requests from a table that
 * tests can fill while the model runs. answer() and picture() store entries under the full request
 * path, the server's responder looks them up, and requestsTo() reads back what was asked. A mutex
 * guards the table, which the test and the responder share. The free functions build picture JSON,
 * stored candidates and queued items to feed such a world.
 */
#include "app/widgets/support/PickerTestWorld.hpp"

#include "app/model/ModelTestSupport.hpp"

#include "TMDB/TMDBClient.hpp"
#include "support/TestData.hpp"

#include <fmt/format.h>

namespace tessary::testing {

PickerTestWorld::PickerTestWorld(bool recordedAnswers) {
    if (recordedAnswers) {
        // Copies the files directly in that folder but no subfolders, as the recursive option is
        // not given.
        std::filesystem::copy(TestData::path("tmdb"), folder / "answers");
    }
    server = std::make_unique<FakeServer>(FakeServerOptions{
        .fixtures = recordedAnswers ? folder / "answers" : std::filesystem::path(),
        .responder = [this](const LoggedRequest& request) -> std::optional<ScriptedAnswer> {
            const std::lock_guard lock(mutex_);
            const auto found = answers_.find(request.path);
            if (found == answers_.end()) {
                return std::nullopt;
            }
            // Copied while the lock is held, so a later answer() for the same path cannot alter a
            // reply already handed out.
            return found->second;
        }});
    auto setup = ModelTestSupport::setupIn(folder);
    setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
    // The prefixes "/3/" and "/t/p/" must match the keys that answer() and picture() build. The
    // replaced sleep returns at once, so the client's pauses cost a test no time.
    setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server->url("/3/"),
                                          .imageBaseURL = server->url("/t/p/"),
                                          .sleep = [](auto, auto) { return true; }};
    model = std::make_unique<TessaryModel>(setup);
    (void)ModelTestSupport::settled(*model);
}

PickerTestWorld::~PickerTestWorld() {
    // The explicit order matters: the model uses the server, and the server's responder uses the
    // mutex and the table. Those two are declared last, so without these resets they would be
    // destroyed first.
    model.reset();
    server.reset();
}

void PickerTestWorld::answer(const std::string& apiPath, std::string json, std::chrono::milliseconds delay,
                             int status) {
    const std::lock_guard lock(mutex_);
    // "tv/100/season/3" is stored as "/3/tv/100/season/3"; a second call for the same path
    // replaces the first.
    answers_["/3/" + apiPath] = ScriptedAnswer{.status = status, .body = std::move(json), .delay = delay};
}

void PickerTestWorld::picture(const std::string& filePath, const Bytes& bytes, std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    // Scripts the original size only: "/p.jpg" becomes "/t/p/original/p.jpg". The path needs its
    // leading slash.
    answers_["/t/p/original" + filePath] = ScriptedAnswer{.status = 200,
                                                          .headers = {{"Content-Type", "image/jpeg"}},
                                                          .body = std::string(bytes.begin(), bytes.end()),
                                                          .delay = delay};
}

std::vector<std::string> PickerTestWorld::requestsTo(const std::string& prefix) const {
    std::vector<std::string> paths;
    for (const auto& request : server->requests()) {
        if (request.path.starts_with(prefix)) {
            paths.push_back(request.path);
        }
    }
    return paths;
}

UUID PickerTestWorld::queue(QueuedFileItem item) {
    const auto id = item.id;
    // The list is copied, extended at its end and set back as a whole.
    auto items = model->items();
    items.push_back(std::move(item));
    model->setItems(std::move(items));
    return id;
}

std::string imageJSON(const std::string& path, int width, int height, const std::string& language) {
    // An empty language becomes a bare JSON null, while "en" gets quotes. Nothing is escaped, so
    // the path and language must not contain quotes or backslashes.
    const auto languageField = language.empty() ? std::string("null") : "\"" + language + "\"";
    return fmt::format(R"({{"file_path":"{}","width":{},"height":{},"iso_639_1":{}}})", path, width, height,
                       languageField);
}

std::string jsonArray(const std::vector<std::string>& elements) {
    std::string joined;
    for (const auto& element : elements) {
        // No elements give "[]"; "a" and "b" give "[a,b]".
        joined += (joined.empty() ? "" : ",") + element;
    }
    return "[" + joined + "]";
}

ArtworkCandidate storedCandidate(const std::string& path, ArtworkSlotKind slot, int width, int height,
                                 const std::string& source) {
    // The id begins with "tmdb:" whatever source is passed, and the address is fixed rather than
    // taken from a world's server.
    return {.id = "tmdb:" + std::string(rawValue(slot)) + ":" + path,
            .sourceID = source,
            .slot = slot,
            .imageURL = "http://127.0.0.1:9/t/p/original" + path,
            .language = std::nullopt,
            .width = width,
            .height = height};
}

QueuedFileItem episodeItem(std::int64_t season, std::int64_t episode) {
    // Season 3, episode 7 gives the folder "Season 3" and a file name ending in "S03E07.mkv".
    auto item = ModelTestSupport::queuedFile(fmt::format("/library/Night Harbour/Season {}/Night Harbour - S{:02}E{:02}.mkv",
                                                         season, season, episode));
    item.metadata.kind = MediaKind::episode();
    item.metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Night Harbour"};
    // An episode carries the series id on its collection, which must be set first; filmItem() puts
    // its id on the metadata itself.
    item.metadata.collection->externalIDs.tmdb = "tv/100";
    item.metadata.season = SeasonMetadata{.number = season, .title = fmt::format("Season {}", season)};
    item.metadata.item.episodeNumber = episode;
    return item;
}

QueuedFileItem filmItem() {
    auto item = ModelTestSupport::queuedFile("/library/Night Harbour (1987)/Night Harbour (1987).mkv");
    item.metadata.kind = MediaKind::film();
    item.metadata.item.title = "Night Harbour";
    item.metadata.item.releaseDate = PartialDate{.year = 1987};
    item.metadata.externalIDs.tmdb = "movie/77";
    return item;
}

} // namespace tessary::testing
