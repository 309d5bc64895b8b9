#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "widgets/match/MatchSheetController.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"

#include "TMDB/TMDBClient.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <map>
#include <memory>
#include <stop_token>
#include <string>

// The goal of the match sheet's title search: a film search that lists 20 films, from
// the fake server on 127.0.0.1 (each answer after 20 ms), until the twelfth poster is
// decoded and held by the sheet. It takes at most 1.15 times the same requests made
// directly through the model's client (the search, then the twelve posters one after
// another, each decoded), each run with an empty cache.
namespace {

using namespace tessary;
using namespace tessary::testing;

constexpr int resultCount = 20;
constexpr auto latency = std::chrono::milliseconds(20);

std::string posterBytes() {
    static const std::string bytes = [] {
        QImage image(342, 513, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 160));
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        return encoded.toStdString();
    }();
    return bytes;
}

const std::string& searchAnswer() {
    static const std::string body = [] {
        std::string films;
        for (int id = 1; id <= resultCount; ++id) {
            films += fmt::format(R"({}{{"id":{},"title":"Film {}","release_date":"1999-03-30","poster_path":"/p{}.jpg"}})",
                                 id == 1 ? "" : ",", id, id, id);
        }
        return R"({"page":1,"results":[)" + films + "]}";
    }();
    return body;
}

FakeServerOptions serverOptions() {
    return FakeServerOptions{.responder = [](const LoggedRequest& request) -> std::optional<ScriptedAnswer> {
        if (request.path == "/3/search/movie") {
            return ScriptedAnswer{.body = searchAnswer(), .delay = latency};
        }
        if (request.path.starts_with("/t/p/w342/p")) {
            return ScriptedAnswer{.headers = {{"Content-Type", "image/jpeg"}}, .body = posterBytes(), .delay = latency};
        }
        return ScriptedAnswer{.status = 404, .body = R"({"status_code":34})", .delay = latency};
    }};
}

QueuedFileItem film() {
    QueuedFileItem item = QueuedFileItem::added("/library/Film (1999)/Film (1999).mkv", MediaMetadata{});
    item.metadata.kind = MediaKind::film();
    item.metadata.item.title = "Film";
    return item;
}

void BM_MatchSheetFilmSearchPosters(benchmark::State& state) {
    ModelBench::application();
    FakeServer server(serverOptions());
    std::size_t posters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = ModelBench::modelOverFakeTMDB(server);
        auto sheet = std::make_unique<MatchSheetController>(*fresh->model, film(), match::MatchMode::film, std::nullopt);
        sheet->setQuery("Film");
        state.ResumeTiming();

        sheet->performSearch();
        // Sleeps until a worker's queued result arrives, so the wait takes no processor from the requests.
        while (sheet->thumbnailCount() < 12) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }

        state.PauseTiming();
        posters = sheet->thumbnailCount();
        sheet.reset();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["posters"] = static_cast<double>(posters);
}
BENCHMARK(BM_MatchSheetFilmSearchPosters)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same requests through the client directly; with the argument 1 each runs
// under a stop token that can be requested, as the sheet's do: what the client's
// stop handling itself costs.
void BM_MatchSheetFilmSearchDirect(benchmark::State& state) {
    ModelBench::application();
    FakeServer server(serverOptions());
    const bool stoppable = state.range(0) != 0;
    std::size_t posters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = ModelBench::modelOverFakeTMDB(server);
        auto& client = fresh->model->tmdbClient();
        std::stop_source stop;
        const std::stop_token token = stoppable ? stop.get_token() : std::stop_token();
        state.ResumeTiming();

        const auto answer = client.searchMovies("Film", std::nullopt, "en-GB", false, token);
        posters = 0;
        for (std::size_t index = 0; index < 12; ++index) {
            const auto bytes = client.fetchImage(*answer.results[index].posterPath, "w342", token);
            posters += Thumbnails::decode(bytes, 342).has_value() ? 1 : 0;
        }

        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["posters"] = static_cast<double>(posters);
}
BENCHMARK(BM_MatchSheetFilmSearchDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
