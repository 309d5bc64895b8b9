/*
 * Builds the core's errors and turns a caught exception into words, telling the core's own from
 * others by dynamic type.
 */
#include "Platform/Error.hpp"

#include <utility>

namespace tessary {

Error::Error(std::string description, std::string details)
    : description_(std::move(description)), details_(std::move(details)) {}

ErrorDescription describe(const std::exception& error) {
    // Derived types match too: Cancelled has no details, so both texts are its description.
    if (const auto* ours = dynamic_cast<const Error*>(&error)) {
        return {.sentence = ours->errorDescription(),
                .technical = ours->technicalDetails().empty() ? ours->errorDescription() : ours->technicalDetails()};
    }
    return {.sentence = error.what(), .technical = error.what()};
}

Cancelled::Cancelled() : Error("The operation was cancelled.") {}

} // namespace tessary
