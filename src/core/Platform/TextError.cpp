/*
 * Sets the reason into a full sentence, keeping it bare for reason().
 */
#include "Platform/TextError.hpp"

namespace tessary {

TextError::TextError(std::string reason) : Error("The text could not be processed: " + reason + ".", reason) {}

} // namespace tessary
