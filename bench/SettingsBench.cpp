/*
 * Measures how long the main thread is held at a stretch, not how long the work takes in all. Each
 * benchmark lets the model's start-up work finish, shows the settings window on its sources tab
 * and performs the user's action as a first timed slice. It then turns the event loop in further
 * timed slices until the model reports the work done. The longest slice becomes the iteration's
 * time, and the worst over all iterations goes into a counter.
 */
#include "BenchFiles.hpp"
#include "ModelBench.hpp"
#include "SilentServices.hpp"

#include "widgets/design/DSButton.hpp"
#include "widgets/platform/DesktopServices.hpp"
#include "widgets/settings/SettingsWindow.hpp"
#include "widgets/settings/SourcesTab.hpp"

#include <QLineEdit>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

// The settings window's main thread while slow work runs behind it: the
// longest event-loop stall while a key is pasted into the TMDB card with a
// keyring that takes 2 s to answer, and while a cache of 20,000 files is
// cleared and measured again.
namespace {

using namespace tessary;
using Clock = std::chrono::steady_clock;

// A keyring that answers every call after two seconds, as a locked or busy
// Secret Service may.
class SlowKeyStore final : public KeyStore {
public:
    [[nodiscard]] std::optional<std::string> readKey() const override {
        // Sleeps before taking the lock, so overlapping calls wait side by side and not one after
        // another. A call made on the main thread would show as a stall of at least 2,000 ms.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::scoped_lock lock(mutex_);
        return key_;
    }
    void writeKey(const std::string& key) override {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::scoped_lock lock(mutex_);
        key_ = key;
    }
    void deleteKey() override {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::scoped_lock lock(mutex_);
        key_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> key_;
};

// Runs the step and keeps the longest wall-clock time one such step took.
struct StallMeter {
    // In seconds. Slices of 3, 12 and 5 ms leave 0.012 here.
    double longest = 0;
    template <class Step> void slice(const Step& step) {
        const auto before = Clock::now();
        step();
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - before).count());
    }
    // The condition is tested first, so one that already holds runs no turn. There is no time
    // limit.
    template <class Done> void turnUntil(const Done& done) {
        while (!done()) {
            // One slice handles all the events pending at that moment, so several short handlers
            // in a row count as one stall.
            slice([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
            // Outside the slice, so this pause never counts as a stall; it keeps the loop from
            // spinning.
            QThread::usleep(200);
        }
    }
};

void settle(TessaryModel& model) {
    while (model.runningWorkCount() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
}

void SettingsKeyPasteStall(benchmark::State& state) {
    ModelBench::application();
    BenchFiles::TemporaryFolder folder;
    TessaryModelSetup setup = ModelBench::setupIn(folder.path());
    // The model reads the stored key once as it starts; the window never should.
    setup.tmdbKeyStore = std::make_shared<SlowKeyStore>();
    TessaryModel model(setup);
    // Lets the slow key read at start-up end before anything is measured.
    settle(model);
    bench::SilentDesktop desktop;
    settings::SettingsWindow window(model, desktop);
    model.setSettingsSelectedTab(SettingsTab::sources);
    window.show();
    QLineEdit* field = window.sourcesTab()->keyCard()->keyField();
    // Rounds 0, 1 and 2 take the first, second and first key, so each round's text differs from
    // the one before.
    const QString keys[] = {QStringLiteral("0123456789abcdef0123456789abcdef\n"),
                            QStringLiteral("fedcba9876543210fedcba9876543210\n")};
    double worst = 0;
    int round = 0;
    for (auto _ : state) {
        StallMeter meter;
        meter.slice([&] {
            field->setText(keys[round++ % 2]);
            // QLineEdit::setText does not emit textEdited, so the signal is sent by hand; directly
            // connected slots run within this slice.
            emit field->textEdited(field->text());
        });
        meter.turnUntil([&] { return !model.isStoringPersonalKey(); });
        worst = std::max(worst, meter.longest);
        state.SetIterationTime(meter.longest);
    }
    state.counters["worst_stall_ms"] = worst * 1000;
}
BENCHMARK(SettingsKeyPasteStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void SettingsClearCacheStall(benchmark::State& state) {
    ModelBench::application();
    BenchFiles::TemporaryFolder folder;
    TessaryModel model(ModelBench::setupIn(folder.path()));
    settle(model);
    bench::SilentDesktop desktop;
    settings::SettingsWindow window(model, desktop);
    model.setSettingsSelectedTab(SettingsTab::sources);
    window.show();
    design::DSButton* clear = window.sourcesTab()->clearCacheButton();
    // The model's image cache. An ofstream creates no folders, so this one must exist before the
    // files are written.
    const auto images = folder.path() / "cache" / "Images";
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 20'000; ++i) {
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the cache is measured.
            std::ofstream(images / (std::to_string(i) + ".img")) << "picture " << i;
        }
        model.refreshCacheSize();
        // The size is 0 after a clearing, so a size above 0 shows that the new files were counted;
        // the work count shows that the measuring has ended.
        while (model.cacheSizeBytes() == 0 || model.runningWorkCount() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::usleep(200);
        }
        state.ResumeTiming();
        StallMeter meter;
        // click() runs directly connected slots before it returns, so work done in the handler
        // itself falls into this slice.
        meter.slice([&] { clear->click(); });
        meter.turnUntil([&] { return model.cacheSizeBytes() == 0 && model.runningWorkCount() == 0; });
        worst = std::max(worst, meter.longest);
        // Google Benchmark takes manual times in seconds; the counter below is turned into
        // milliseconds by hand.
        state.SetIterationTime(meter.longest);
    }
    state.counters["worst_stall_ms"] = worst * 1000;
}
BENCHMARK(SettingsClearCacheStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
