#pragma once

#include "Plex/PlexClient.hpp"
#include "Plex/PlexItem.hpp"
#include "Plex/PlexSendItem.hpp"
#include "Plex/PlexServerConfig.hpp"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// Sends the pictures beside the video files of one show's or film's folder to
// one Plex Media Server: each file's item is looked up; files Plex does not list
// yet are asked for with one scan of the folder and, for extras, one refresh of
// each owner (or, where the library reads NFO files, the advice on what to save
// first), with waits and new look-ups in between; then every file found gets
// its picture (an episode's as its background, an extra's as its poster).
struct PlexFolderSender {
    // A status text and the rows as they stand, in order, on the send's thread;
    // the send waits for it to return, so it must not block on the GUI thread.
    using Progress = std::function<void(const std::string& status, const std::vector<PlexSendItem>& items)>;

    // Made with the same stop the send is given, so that a stop cuts its
    // requests short too.
    PlexClient client;
    // The library folder holding the show or film; "movie" libraries hold films.
    PlexFolderLink link;
    // Removed from every error text the send shows.
    std::string token;
    // The waits between look-ups, in order.
    std::vector<std::chrono::milliseconds> retryDelays;

    // Sends the rows that are waiting and returns every row, in the same order,
    // with its outcome; rows not decided when the send ends early stay waiting.
    // owner is the show or film, ownerFolder its folder as the server writes it.
    // Blocks on every request and wait: call it from a worker thread. Never
    // throws: a stop noticed before a look-up, an owner's refresh or an upload,
    // or during a wait, ends it with "Stopped · " and the result line; a failed
    // look-up or refresh with "Plex: " and the error. A request the stop cuts
    // short fails like any other.
    [[nodiscard]] std::vector<PlexSendItem> send(std::vector<PlexSendItem> items, const PlexItem& owner,
                                                 const std::string& ownerFolder, const Progress& progress,
                                                 std::stop_token stop = {}) const;

    // "1 sent · 1 without a picture · 3 not in Plex yet · 1 failed": the sent
    // count always, the others when above 0; waiting rows are not counted.
    [[nodiscard]] static std::string summary(const std::vector<PlexSendItem>& items);
    // "1 file", "7 files".
    [[nodiscard]] static std::string plural(std::size_t count, std::string_view word);
    // The error's sentence with the token removed.
    [[nodiscard]] std::string message(const std::exception& error) const;
};

} // namespace tessary
