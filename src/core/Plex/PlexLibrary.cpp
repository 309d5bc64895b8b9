/*
 * Tells NFO-reading libraries by their agent's identifier; without one the answer is false.
 */
#include "Plex/PlexLibrary.hpp"

#include "Platform/Text.hpp"

namespace tessary {

bool PlexLibrary::usesNFOAgent() const {
    return agent.has_value() && Text::lowercased(*agent).find("nfo") != std::string::npos;
}

} // namespace tessary
