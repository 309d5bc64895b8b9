#pragma once

#include "Platform/FileIdentity.hpp"

// How paths on this computer map to a Plex Media Server's paths, and the file
// identity every layer shares, under the names the Plex side uses for it.
namespace tessary::PlexPaths {

using FileIdentity::deduplicatingByLexicalPath;
using FileIdentity::lexicalPath;

} // namespace tessary::PlexPaths
