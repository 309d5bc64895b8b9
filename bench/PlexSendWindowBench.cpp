#include "BenchFiles.hpp"
#include "ModelBench.hpp"

#include "Credentials/InMemoryKeyStore.hpp"
#include "model/PlexSendModel.hpp"
#include "widgets/design/Palette.hpp"
#include "support/FakePlexServer.hpp"
#include "widgets/plexsend/SendToPlexWindow.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// One keystroke in the Send-to-Plex window's search over a library of 20,000
// films (the goal: under 15 ms): the search stored, the shown owners worked
// out and the owner list started over. Titles share words, a tenth are not
// ASCII, and each keystroke narrows or widens the match.
namespace {

using namespace tessary;

struct FilmLibrary {
    FilmLibrary() {
        (void)ModelBench::application();
        design::installDesign();
        server.setIdentity("Bench", "bench-server");
        server.addSection({.key = "1", .title = "Films", .type = "movie", .locations = {"/data/films"}});
        const char* words[] = {"Night", "Am\u00e9lie", "River", "Storm", "Garden", "\u00c9t\u00e9", "Harbour"};
        for (int i = 0; i < 20'000; ++i) {
            const std::string title = std::string(words[i % 7]) + " of the " + words[(i / 7) % 7] + " " +
                                      std::to_string(i);
            server.addItem({.ratingKey = std::to_string(1000 + i), .type = "movie", .title = title,
                            .year = 1950 + i % 70, .files = {"/data/films/" + title + "/" + title + ".mkv"},
                            .section = "1"});
        }
        auto setup = ModelBench::setupIn(folder.path());
        setup.plexTokenStore = [token = server.token()](const std::string&) {
            return std::make_unique<InMemoryKeyStore>(token);
        };
        model = std::make_unique<TessaryModel>(std::move(setup));
        model->settings().setPlexServers({{.id = "bench-server",
                                            .name = "Bench",
                                            .address = server.baseURL(),
                                            .folders = {{.libraryKey = "1", .libraryTitle = "Films",
                                                         .libraryType = "movie", .serverPath = "/data/films"}}}});
        window = std::make_unique<SendToPlexWindow>(*model);
        window->resize(1000, 680);
        window->show();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!window->sendModel()->listing().isLoaded() && std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        search = window->findChild<QLineEdit*>(QStringLiteral("plexOwnerSearch"));
        list = window->findChild<QListView*>(QStringLiteral("plexOwnerList"));
    }

    // Members go in reverse order: the window before the model, the model before its folder.
    BenchFiles::TemporaryFolder folder;
    testing::FakePlexServer server;
    std::unique_ptr<TessaryModel> model;
    std::unique_ptr<SendToPlexWindow> window;
    QLineEdit* search = nullptr;
    QListView* list = nullptr;
};

void sendToPlexSearchKeystroke(benchmark::State& state) {
    // Made here and gone before the program ends, as the other windows' scenes are;
    // a fixed count runs the function once, so the library is loaded once.
    FilmLibrary films;
    if (films.window->sendModel()->owners().size() != 20'000) {
        state.SkipWithError("the library did not load");
        return;
    }
    // Typing "ri", then rubbing it out: "r" matches most films, "ri" fewer, "" all.
    const std::pair<Qt::Key, QString> keys[] = {{Qt::Key_R, QStringLiteral("r")},
                                                {Qt::Key_I, QStringLiteral("i")},
                                                {Qt::Key_Backspace, QString()},
                                                {Qt::Key_Backspace, QString()}};
    std::size_t next = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, keys[next].first, Qt::NoModifier, keys[next].second);
        QApplication::sendEvent(films.search, &press);
        next = (next + 1) % 4;
        // The list view lays out what it shows before the next event.
        films.list->doItemsLayout();
        shown += films.window->sendModel()->shownOwnerIndexes().size();
    }
    benchmark::DoNotOptimize(shown);
}
BENCHMARK(sendToPlexSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace
