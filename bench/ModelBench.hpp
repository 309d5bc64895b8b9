#pragma once

#include "BenchFiles.hpp"
#include "model/TessaryModel.hpp"

#include <QCoreApplication>

#include <filesystem>
#include <memory>

namespace tessary::testing {
class FakeServer;
}

namespace tessary::ModelBench {

// The one Qt application of the benchmark program, made on first use.
QCoreApplication& application();

// A model's setup whose folders lie in the given folder, with keys and tokens in memory,
// no built-in key and no mount table, so that nothing reaches the user's own.
[[nodiscard]] TessaryModelSetup setupIn(const std::filesystem::path& folder);

// A model over an empty cache in a folder of its own, whose TMDB client talks to
// the fake server with a built-in key, its start-up work done.
struct ModelOverFakeTMDB {
    BenchFiles::TemporaryFolder folder;
    std::unique_ptr<TessaryModel> model;
};
[[nodiscard]] std::unique_ptr<ModelOverFakeTMDB> modelOverFakeTMDB(const testing::FakeServer& server);

} // namespace tessary::ModelBench
