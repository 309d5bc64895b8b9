/*
 * Compares PlexFolderSender with a hand-written render and upload loop over the same 500 pictures.
 * Both benchmarks take their data from one shared Fixture, which fills a fake Plex server with a
 * show, its seasons and episodes and writes a picture file for each episode. folderSend passes the
 * whole item list to the sender, while renderAndUploadLoop walks the same list, pairing each item
 * with its rating key. Either one throws when an upload does not succeed, so a broken run yields
 * no time.
 */
#include "Artwork/ArtworkCrop.hpp"
#include "Artwork/ArtworkProcessor.hpp"
#include "BenchFiles.hpp"
#include "Network/CurlTransport.hpp"
#include "Platform/FileSystemCalls.hpp"
#include "Plex/PlexFolderSender.hpp"
#include "support/FakePlexServer.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A folder send of a 500-episode show whose items all exist (one look-up pass,
// then 500 renders and uploads) against rendering the same pictures and
// uploading them in a plain libcurl loop to the same server (the goal: at most
// 1.2 times the loop).
namespace {

using namespace tessary;

// 10 seasons of 50 episodes make the 500 that folderSend expects in the sender's summary; change
// the numbers and that text together.
constexpr int seasons = 10;
constexpr int episodesPerSeason = 50;
const std::string show = "/data/tv/Show";

struct Fixture {
    std::filesystem::path folder;
    testing::FakePlexServer server;
    std::vector<PlexSendItem> items;
    std::vector<std::string> ratingKeys;

    Fixture() : folder(std::filesystem::temp_directory_path() / fmt::format("tessary-folder-send-{}", std::chrono::steady_clock::now().time_since_epoch().count())) {
        std::filesystem::create_directories(folder);
        server.addSection({.key = "2", .title = "TV", .type = "show", .locations = {"/data/tv"}});
        server.addItem({.ratingKey = "1", .type = "show", .title = "Show", .locations = {show}, .section = "2"});
        // Encoded once and written under 500 names. At 1280 by 800 it is 16:10, not the 16:9 shape
        // the upload loop asks the renderer for.
        const Bytes picture = BenchFiles::coverPicture(1280, 800, 90);
        for (int season = 1; season <= seasons; ++season) {
            const std::string seasonKey = fmt::format("s{}", season);
            server.addItem({.ratingKey = seasonKey, .type = "season", .index = season, .parent = "1"});
            for (int episode = 1; episode <= episodesPerSeason; ++episode) {
                // Season 3, episode 7 becomes "Show - S03E07", lies at /data/tv/Show/Season 3/ on
                // the server and has the key e3x7 under the parent s3.
                const std::string name = fmt::format("Show - S{:02}E{:02}", season, episode);
                const std::string serverPath = fmt::format("{}/Season {}/{}.mkv", show, season, name);
                const std::string key = fmt::format("e{}x{}", season, episode);
                server.addItem({.ratingKey = key, .type = "episode", .index = episode, .files = {serverPath},
                                .parent = seasonKey});
                const auto pictureFile = folder / (name + "-fanart.jpg");
                BenchFiles::writeBytes(pictureFile, picture);
                // Only the picture exists on disk; the .mkv named here is not created.
                items.push_back({.localURL = folder / (name + ".mkv"), .serverPath = serverPath,
                                 .kind = PlexSendItem::Kind::episode, .picture = pictureFile,
                                 .seasonNumber = season, .episodeNumber = episode, .inSeasonFolder = true});
                // Pushed in step with items, because the upload loop uses one index for both
                // lists.
                ratingKeys.push_back(key);
            }
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// Built by whichever benchmark runs first, before its timed loop begins, and destroyed at normal
// exit, which removes the folder.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void folderSend(benchmark::State& state) {
    auto& f = fixture();
    // The library key and server path must match the section that the fixture adds.
    const PlexFolderSender sender{
        .client = PlexClient(f.server.baseURL(), f.server.token(), std::make_shared<CurlTransport>(PlexClient::transportOptions())),
        .link = {.libraryKey = "2", .libraryTitle = "TV", .libraryType = "show", .serverPath = "/data/tv"},
        .token = f.server.token(),
        .retryDelays = {}};
    for (auto _ : state) {
        const auto sent = sender.send(f.items, PlexItem{.ratingKey = "1", .title = "Show", .locations = {show}}, show,
                                      [](const std::string&, const std::vector<PlexSendItem>&) {});
        // The whole text is compared, so a send that skips or fails even one item stops the run
        // instead of passing as a fast one.
        if (PlexFolderSender::summary(sent) != "500 sent") throw std::runtime_error(PlexFolderSender::summary(sent));
    }
}
BENCHMARK(folderSend)->Unit(benchmark::kMillisecond)->Iterations(3);

// libcurl writes the answer to standard output unless given a callback, and takes a return value
// other than the full byte count as a failed transfer.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};

void renderAndUploadLoop(benchmark::State& state) {
    auto& f = fixture();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    curl_slist* headers = nullptr;
    // curl_slist_append copies the string, so the temporary may go; the list itself is not copied
    // by the handle and must live until the last transfer.
    headers = curl_slist_append(headers, ("X-Plex-Token: " + f.server.token()).c_str());
    headers = curl_slist_append(headers, "Content-Type: image/jpeg");
    headers = curl_slist_append(headers, "Accept: application/json");
    for (auto _ : state) {
        for (std::size_t i = 0; i < f.items.size(); ++i) {
            const Bytes bytes = FileSystemCalls::readWholeFile(*f.items[i].picture);
            const auto rendered = ArtworkProcessor::render(bytes, 1920, 1080, ArtworkProcessor::OutputFormat::jpeg(0.9),
                                                           ArtworkShape::widescreen16x9, false);
            const std::string url = f.server.baseURL() + "/library/metadata/" + f.ratingKeys[i] + "/arts";
            curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
            curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discard);
            curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers);
            // libcurl keeps only this pointer, so rendered must outlive the transfer. The size has
            // to be set as well, since JPEG data contains zero bytes and would otherwise be
            // measured as a C string.
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, rendered.data.data());
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(rendered.data.size()));
            long status = 0;
            // An HTTP error still counts as CURLE_OK here, hence the separate check of the status
            // code.
            if (curl_easy_perform(easy.get()) != CURLE_OK) throw std::runtime_error("upload failed");
            curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
            if (status != 200) throw std::runtime_error("upload refused");
        }
    }
    curl_slist_free_all(headers);
}
BENCHMARK(renderAndUploadLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
