/*
 * Times the same batch of GETs through two clients, so their figures can be set side by side. Both
 * benchmarks take the URL from one lazily started server and hand their request loop to the same
 * thread runner, which starts new threads in each iteration, so that cost falls on both. The
 * transport and the raw handles are made before timing and kept across iterations. Each answer's
 * length is checked.
 */
#include "Network/CurlTransport.hpp"
#include "support/FakeServer.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// 2,000 GETs of a 2 KB answer from 4 threads against the fake server on
// 127.0.0.1: the shared transport against the floor of one reused libcurl
// handle per thread. Goal: the transport takes at most 1.2 times as long.
namespace {

constexpr int threadCount = 4;
constexpr int getsPerThread = 500;

tessary::testing::FakeServer& server() {
    static tessary::testing::FakeServer instance;
    // The comma expression makes this a static initialiser, so the answer is added once, however
    // often server() is called.
    static const bool answerAdded =
        (instance.addPicture("answer.bin", tessary::Bytes(2048, 'x'), "application/octet-stream"), true);
    (void)answerAdded;
    return instance;
}

// The threads hold work by reference, so all are joined before it goes. An exception leaving work
// ends the program through std::terminate.
template <typename PerThread>
void runThreads(PerThread work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) threads.emplace_back([&work, t] { work(t); });
    for (auto& thread : threads) thread.join();
}

void sharedTransport(benchmark::State& state) {
    const std::string url = server().url("/t/p/w500/answer.bin");
    tessary::CurlTransport transport;
    const tessary::HTTPRequest request{.method = "GET", .url = url, .headers = {}, .timeout = std::nullopt};
    for (auto _ : state) {
        runThreads([&](int) {
            for (int i = 0; i < getsPerThread; ++i) {
                if (transport.send(request, {}).data.size() != 2048) throw std::runtime_error("short answer");
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * threadCount * getsPerThread);
}
// Real time, because the requests run on threads whose CPU time the benchmark's own thread does
// not show.
BENCHMARK(sharedTransport)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl fails the transfer if the returned count differs from what it passed.
extern "C" std::size_t countBytes(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};

void reusedHandlePerThread(benchmark::State& state) {
    const std::string url = server().url("/t/p/w500/answer.bin");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Thread t uses only handle t, since an easy handle must not be used by two threads at once.
    std::array<std::unique_ptr<CURL, EasyDeleter>, threadCount> handles;
    for (auto& handle : handles) handle.reset(curl_easy_init());
    for (auto _ : state) {
        runThreads([&](int t) {
            CURL* easy = handles[static_cast<std::size_t>(t)].get();
            for (int i = 0; i < getsPerThread; ++i) {
                std::size_t received = 0;
                curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
                curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &countBytes);
                curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
                // An HTTP error status still gives CURLE_OK here, so the length is checked too.
                if (curl_easy_perform(easy) != CURLE_OK || received != 2048) throw std::runtime_error("short answer");
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * threadCount * getsPerThread);
}
BENCHMARK(reusedHandlePerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
