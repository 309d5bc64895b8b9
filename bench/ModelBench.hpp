#pragma once

#include "model/TessaryModel.hpp"

#include <QCoreApplication>

#include <filesystem>

namespace tessary::ModelBench {

// The one Qt application of the benchmark program, made on first use.
QCoreApplication& application();

// A model's setup whose folders lie in the given folder, with keys and tokens in memory,
// no built-in key and no mount table, so that nothing reaches the user's own.
[[nodiscard]] TessaryModelSetup setupIn(const std::filesystem::path& folder);

} // namespace tessary::ModelBench
