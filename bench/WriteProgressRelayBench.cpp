#include "model/WriteProgressRelay.hpp"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A write's progress reports crossing to the main thread: four writer threads
// send 250,000 reports each while the main loop delivers. Against the same
// threads storing the same value under a bare mutex, the least a hand-over can cost.
namespace {

using namespace tessary;

constexpr int senderCount = 4;
constexpr std::uint64_t reportsPerSender = 250'000;

// The queued jobs need an application whose loop the main thread turns.
class Application {
public:
    Application() {
        if (QCoreApplication::instance() == nullptr) {
            owned_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
    }

private:
    int argc_ = 1;
    char name_[13] = "TessaryBench";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> owned_;
};

// Runs the senders while the main loop turns; returns once all have sent.
void sendFromWriters(const std::function<void(const TagWriteProgress&)>& send) {
    std::atomic<int> running = senderCount;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < senderCount; ++writer) {
        writers.emplace_back([&] {
            for (std::uint64_t done = 1; done <= reportsPerSender; ++done) {
                send(TagWriteProgress(TagWriteProgress::Stage::hashingBeforeWrite(),
                                      double(done) / double(reportsPerSender), done * 4096,
                                      reportsPerSender * 4096));
            }
            running.fetch_sub(1);
        });
    }
    while (running.load() > 0) {
        QCoreApplication::processEvents();
    }
    for (auto& writer : writers) {
        writer.join();
    }
}

void writeProgressRelaySend(benchmark::State& state) {
    const Application application;
    QObject context;
    std::uint64_t deliveries = 0;
    std::uint64_t mostOutstanding = 0;
    for (auto _ : state) {
        std::shared_ptr<WriteProgressRelay> relay;
        relay = WriteProgressRelay::make(context, [&](const TagWriteProgress& progress) {
            benchmark::DoNotOptimize(progress);
            ++deliveries;
            const auto jobs = relay->jobCounts();
            mostOutstanding = std::max(mostOutstanding, jobs.started - jobs.ended);
        });
        sendFromWriters([&](const TagWriteProgress& progress) { relay->send(progress); });
        relay->finish();
        QCoreApplication::processEvents();
        const auto jobs = relay->jobCounts();
        if (jobs.started != jobs.ended) {
            state.SkipWithError("a delivery job never ran");
        }
    }
    state.SetItemsProcessed(state.iterations() * senderCount * std::int64_t(reportsPerSender));
    state.counters["deliveries"] = benchmark::Counter(double(deliveries), benchmark::Counter::kAvgIterations);
    // Never more than one job per relay queued or running.
    state.counters["mostJobsOutstanding"] = double(mostOutstanding);
}
BENCHMARK(writeProgressRelaySend)->UseRealTime()->Unit(benchmark::kMillisecond);

void writeProgressBareMutexStore(benchmark::State& state) {
    const Application application;
    for (auto _ : state) {
        std::mutex mutex;
        std::optional<TagWriteProgress> latest;
        sendFromWriters([&](const TagWriteProgress& progress) {
            const std::lock_guard lock(mutex);
            latest = progress;
        });
        benchmark::DoNotOptimize(latest);
    }
    state.SetItemsProcessed(state.iterations() * senderCount * std::int64_t(reportsPerSender));
}
BENCHMARK(writeProgressBareMutexStore)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
