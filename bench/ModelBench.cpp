#include "ModelBench.hpp"

#include "Credentials/InMemoryKeyStore.hpp"
#include "support/FakeServer.hpp"

#include <QApplication>

namespace tessary::ModelBench {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "TessaryBench";
    static char* argv[] = {name, nullptr};
    // A QApplication, offscreen, so the windows' benchmarks share the one instance.
    // Never destroyed: at exit Qt's own globals (the input devices) may already be
    // gone, and its destructor would crash on them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const instance = new QApplication(argc, argv);
    return *instance;
}

std::unique_ptr<ModelOverFakeTMDB> modelOverFakeTMDB(const testing::FakeServer& server) {
    auto fresh = std::make_unique<ModelOverFakeTMDB>();
    auto setup = setupIn(fresh->folder.path());
    setup.builtInKey = TMDBKey::parse("0123456789abcdef0123456789abcdef");
    setup.tmdbOptions = TMDBClientOptions{.apiBaseURL = server.url("/3/"), .imageBaseURL = server.url("/t/p/")};
    fresh->model = std::make_unique<TessaryModel>(setup);
    while (fresh->model->runningWorkCount() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return fresh;
}

TessaryModelSetup setupIn(const std::filesystem::path& folder) {
    TessaryModelSetup setup;
    setup.configDirectory = folder / "config";
    setup.dataDirectory = folder / "data";
    setup.cacheDirectory = folder / "cache";
    setup.tmdbKeyStore = std::make_shared<InMemoryKeyStore>();
    setup.plexTokenStore = [](const std::string&) { return std::make_unique<InMemoryKeyStore>(); };
    setup.builtInKey = std::optional<TMDBKey>{};
    setup.mountTable = (folder / "none").string();
    return setup;
}

} // namespace tessary::ModelBench
