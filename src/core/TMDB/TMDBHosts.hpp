#pragma once

#include <string>

namespace tessary {

// The hosts of TMDB's web API and of its picture service, on which the TMDB
// client builds its addresses, and of its web site, whose page addresses users
// paste. Tests point them elsewhere.
struct TMDBHosts {
    std::string api = "api.themoviedb.org";
    std::string images = "image.tmdb.org";
    std::string website = "www.themoviedb.org";
    bool operator==(const TMDBHosts&) const = default;
};

} // namespace tessary
