/*
 * Hands the reason to the base Error, from which reason() reads it back.
 */
#include "SkipDB/SkipQueryProblem.hpp"

#include <utility>

namespace tessary {

SkipQueryProblem::SkipQueryProblem(std::string reason) : Error(std::move(reason)) {}

} // namespace tessary
