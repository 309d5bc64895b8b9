#include "Platform/Error.hpp"

#include <utility>

namespace tessary {

Error::Error(std::string description, std::string details)
    : description_(std::move(description)), details_(std::move(details)) {}

Cancelled::Cancelled() : Error("The operation was cancelled.") {}

} // namespace tessary
