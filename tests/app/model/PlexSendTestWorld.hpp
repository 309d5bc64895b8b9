/*
 * Builds one small media library twice, as items a fake server reports and as files under a
 * scratch folder, with matching paths below the library folders. The constructor fills both sides.
 * A test then makes its model from setup() and calls configure(), which hands the model a server
 * entry linking the two. A server path such as /data/tv/X is found locally by swapping /data/tv
 * for the linked folder.
 */
#pragma once

#include "ModelTestSupport.hpp"

#include "support/FakePlexServer.hpp"
#include "support/ScratchFolder.hpp"
#include "support/TestData.hpp"
#include "support/TestPictures.hpp"

#include <string>
#include <vector>

// A Plex server on 127.0.0.1 and a library of real MKV files on this computer
// for the Send-to-Plex tests: a TV library of two folders (the second without a
// folder on this computer) and a film library.
namespace tessary::PlexSendTestWorld {

using testing::FakePlexServer;
using testing::ScratchFolder;

inline const std::string expanse = "/data/tv/The Expanse";

class World {
public:
    // The members are initialised before this body runs, so the server can take serverID here.
    World() {
        server.setIdentity("Home", serverID);
        server.addSection({.key = "1", .title = "TV", .type = "show", .locations = {"/data/tv", "/data/tv2"}});
        server.addSection({.key = "2", .title = "Films", .type = "movie", .locations = {"/data/films"}});
        // The server's order is not the title order; one show has no title.
        server.addItem({.ratingKey = "100", .type = "show", .title = "The Expanse", .year = 2015,
                        .locations = {expanse}, .section = "1"});
        server.addItem({.ratingKey = "200", .type = "show", .title = "Andor", .year = 2022,
                        .locations = {"/data/tv2/Andor"}, .section = "1"});
        server.addItem({.ratingKey = "300", .type = "show", .locations = {"/data/tv/Untitled"}, .section = "1"});
        // This show belongs to section 1 but lies outside both of its folders, so no folder link
        // covers its path.
        server.addItem({.ratingKey = "400", .type = "show", .title = "elsewhere", .locations = {"/srv/Elsewhere"},
                        .section = "1"});
        // Parents join the levels: episodes 111 and 112 belong to season 101, which belongs to
        // show 100.
        server.addItem({.ratingKey = "101", .type = "season", .index = 1, .parent = "100"});
        for (int number : {1, 2}) {
            server.addItem({.ratingKey = "11" + std::to_string(number), .type = "episode", .index = number,
                            .files = {episodeServerPath(number)}, .parent = "101"});
        }
        server.addItem({.ratingKey = "150", .type = "clip", .title = "Making Of",
                        .files = {expanse + "/Featurettes/Making Of.mkv"}, .extraOf = "100"});
        server.addItem({.ratingKey = "500", .type = "movie", .title = "Alien", .year = 1979,
                        .files = {"/data/films/Alien (1979)/Alien (1979).mkv"}, .section = "2"});

        const auto sample = TestData::read("ffmpeg-stream.mkv");
        const auto picture = TestPictures::make(320, 180, ".jpg");
        for (int number : {1, 2}) {
            // The part after "tv" must equal the part after /data/tv in episodeServerPath, or the
            // linked folder would not lead to the episode.
            const std::string stem = "tv/The Expanse/Season 1/The Expanse - S01E0" + std::to_string(number);
            local.write(stem + ".mkv", sample);
            local.write(stem + ".jpg", picture);
        }
        local.write("tv/The Expanse/Featurettes/Making Of.mkv", sample);
        // The folder exists but holds no video.
        local.folder("tv/Untitled");
        local.write("films/Alien (1979)/Alien (1979).mkv", sample);
    }
    ~World() {
        // The keyring outlives a test run by hand: leave nothing behind.
        try {
            // A destructor must not throw, so a keyring that fails here is ignored.
            ModelTestSupport::plexTokenItem(serverID).deleteKey();
        } catch (const std::exception&) {
        }
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // For 1 this gives /data/tv/The Expanse/Season 1/The Expanse - S01E01.mkv. The zero is fixed
    // text, so numbers stay below 10.
    static std::string episodeServerPath(int number) {
        return expanse + "/Season 1/The Expanse - S01E0" + std::to_string(number) + ".mkv";
    }

    [[nodiscard]] TessaryModelSetup setup() const { return ModelTestSupport::plexSetupIn(scratch); }

    [[nodiscard]] PlexServerConfig config() const {
        return {.id = serverID,
                .name = "Home",
                .address = server.baseURL(),
                .folders = {
                    {.libraryKey = "1", .libraryTitle = "TV", .libraryType = "show", .serverPath = "/data/tv",
                     .localPath = (local / "tv").string()},
                    {.libraryKey = "1", .libraryTitle = "TV", .libraryType = "show", .serverPath = "/data/tv2"},
                    {.libraryKey = "2", .libraryTitle = "Films", .libraryType = "movie",
                     .serverPath = "/data/films", .localPath = (local / "films").string()},
                }};
    }

    // The server configured, its token in the keyring.
    void configure(TessaryModel& model, bool withToken = true) const {
        // The token is written first, so it is in place when the model's server list changes. Pass
        // false for a configured server whose token this call does not store.
        if (withToken) {
            ModelTestSupport::plexTokenItem(serverID).writeKey(server.token());
        }
        model.settings().setPlexServers({config()});
    }

    ScratchFolder scratch;
    ScratchFolder local;
    FakePlexServer server;
    std::string serverID = ModelTestSupport::freshServerID();
};

} // namespace tessary::PlexSendTestWorld
