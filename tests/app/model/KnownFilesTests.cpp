/*
 * Runs a table of cases through KnownFiles::standingOf and checks its three outcomes: the
 * standing, the queued item it names as replaced and the paths it wants looked up first. Each case
 * builds its own FileQueue and adds further known files beside it, then asks about one found file.
 * A standing of lookUpFirst goes with a non-empty list of paths; paired rows show the same
 * question answered once nodesNow holds those paths. The queue has to be filled before its items
 * are compared by address, and the lexical path strings have to outlive the calls that view them.
 */
#include "model/FileQueue.hpp"
#include "model/KnownFiles.hpp"
#include "model/QueuedFileItem.hpp"

#include "Model/MKVFileDiscovery.hpp"
#include "Platform/FileIdentity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a found file is to the files known before it: the queue's, those an
// earlier drop is still queueing, those removed while its drop was walked and
// those its own walk found. Paths and nodes are made up: only what the paths
// known before reach now (the nodes looked up again) stands for the disk.
namespace tessary {
namespace {

using FileIdentity::FileNode;
using FileIdentity::NodeAge;
using Standing = KnownFiles::Standing;

// Turns a standing into text so that a failed comparison prints a word instead of raw bytes. A new
// Standing needs its own case here: two unlisted values would both come out as "?" and compare
// equal.
const char* nameOf(Standing standing) {
    switch (standing) {
    case Standing::unknown: return "unknown";
    case Standing::known: return "known";
    case Standing::replaced: return "replaced";
    case Standing::lookUpFirst: return "lookUpFirst";
    }
    return "?";
}

TEST(KnownFiles, AFoundFileIsKnownReplacedNewOrWaitsForALookUp) {
    const std::filesystem::path film = "/Films/Heat (1995).mkv";
    // Differs from film as text but shares its lexical path, as the row without a node shows by
    // expecting known.
    const std::filesystem::path dotted = "/Films/../Films/Heat (1995).mkv";
    // Through a link to the film's folder: the text alone cannot tell.
    const std::filesystem::path linked = "/Link/Heat (1995).mkv";
    // Has the film's file name in another folder, so a shared name alone must not make two files
    // the same.
    const std::filesystem::path archived = "/Archive/Heat (1995).mkv";
    // All three nodes sit on one device, so the inode alone tells them apart.
    const FileNode heat{.device = 1, .inode = 10};
    const FileNode upgrade{.device = 1, .inode = 20};
    const FileNode other{.device = 1, .inode = 30};

    struct Queued {
        std::filesystem::path url;
        std::optional<FileNode> node;
        // When set, the same path with the same node counts as replaced instead of known.
        bool notAsRead = false;
    };
    struct Added {
        std::filesystem::path url;
        std::optional<FileNode> node;
        // A remembered node may be out of date, so a match by node alone first needs the path's
        // node in nodesNow. A current one is taken at its word: the row found through the link is
        // known with no look-up.
        NodeAge age = NodeAge::remembered;
    };
    // Fields a row leaves out are empty, so a row without lookUps also asserts that no look-up is
    // asked for.
    struct Case {
        std::string name;
        std::vector<Queued> queued;
        std::vector<Added> added; // known beside the queue
        std::filesystem::path found;
        std::optional<FileNode> foundNode;
        // What each known path reaches now. A path that is absent has not been looked up yet and
        // can lead to lookUpFirst; a path present with nullopt was looked up and reaches nothing,
        // which is why New (2020) is unknown although it has the node of Old (1990).
        KnownFiles::NodesNow nodesNow;
        Standing standing;
        // An index, since the queue's items do not exist yet when the table is built.
        std::optional<std::size_t> replaced; // the queued file's row
        KnownFiles::LookUps lookUps;
    };
    // The last two rows trace one question through both rounds. Film and archived are queued, and
    // film is found with node 20 instead of 10. That already looks replaced, but archived has the
    // same file name and might reach node 20 too, so the answer is lookUpFirst with archived. Once
    // nodesNow says archived still reaches node 30, the answer is replaced, row 0.
    const std::vector<Case> cases{
        {.name = "nothing known", .found = film, .foundNode = heat, .standing = Standing::unknown},
        {.name = "the queued file at its path, as queued",
         .queued = {{film, heat}},
         .found = film,
         .foundNode = heat,
         .standing = Standing::known},
        {.name = "the queued file through a link, before its path is looked up",
         .queued = {{film, heat}},
         .found = linked,
         .foundNode = heat,
         .standing = Standing::lookUpFirst,
         .lookUps = {film}},
        {.name = "the queued file through a link, its path still reaching its node",
         .queued = {{film, heat}},
         .found = linked,
         .foundNode = heat,
         .nodesNow = {{film, heat}},
         .standing = Standing::known},
        {.name = "a new file given a deleted queued file's node",
         .queued = {{"/Films/Old (1990).mkv", heat}},
         .found = "/Films/New (2020).mkv",
         .foundNode = heat,
         .nodesNow = {{"/Films/Old (1990).mkv", std::nullopt}},
         .standing = Standing::unknown},
        {.name = "the queued file replaced under its name, by its path",
         .queued = {{film, heat}},
         .found = film,
         .foundNode = upgrade,
         .standing = Standing::replaced,
         .replaced = 0},
        {.name = "the queued file replaced, through .., before its path is looked up",
         .queued = {{film, heat}},
         .found = dotted,
         .foundNode = upgrade,
         .standing = Standing::lookUpFirst,
         .lookUps = {film}},
        {.name = "the queued file replaced, through .., its path reaching the new node",
         .queued = {{film, heat}},
         .found = dotted,
         .foundNode = upgrade,
         .nodesNow = {{film, upgrade}},
         .standing = Standing::replaced,
         .replaced = 0},
        // Neither lexical path nor node in common: only the name leads to it.
        {.name = "the queued file replaced, through a link, its path reaching the new node",
         .queued = {{film, heat}},
         .found = linked,
         .foundNode = upgrade,
         .nodesNow = {{film, upgrade}},
         .standing = Standing::replaced,
         .replaced = 0},
        {.name = "a queued file of the same name in another folder",
         .queued = {{archived, other}},
         .found = film,
         .foundNode = heat,
         .nodesNow = {{archived, other}},
         .standing = Standing::unknown},
        {.name = "the queued file a save found no longer as read, at its node",
         .queued = {{film, heat, true}},
         .found = film,
         .foundNode = heat,
         .standing = Standing::replaced,
         .replaced = 0},
        {.name = "without a node, its lexical path decides",
         .queued = {{film, heat}},
         .found = dotted,
         .foundNode = std::nullopt,
         .standing = Standing::known},
        {.name = "a file its own walk found, by another path to it",
         .added = {{film, heat, NodeAge::current}},
         .found = linked,
         .foundNode = heat,
         .standing = Standing::known},
        {.name = "a file removed meanwhile, through a link, its path still reaching its node",
         .added = {{film, heat}},
         .found = linked,
         .foundNode = heat,
         .nodesNow = {{film, heat}},
         .standing = Standing::known},
        // An earlier drop queues it by its path: it is queued once.
        {.name = "a file an earlier drop is still queueing, replaced under its name since",
         .added = {{film, heat}},
         .found = film,
         .foundNode = upgrade,
         .standing = Standing::known},
        {.name = "known as it stands, nothing after it is looked up",
         .queued = {{film, heat}, {archived, other}},
         .found = film,
         .foundNode = heat,
         .standing = Standing::known},
        {.name = "a look-up to come outweighs a replaced file",
         .queued = {{film, heat}, {archived, other}},
         .found = film,
         .foundNode = upgrade,
         .standing = Standing::lookUpFirst,
         .lookUps = {archived}},
        {.name = "once looked up, the replaced file",
         .queued = {{film, heat}, {archived, other}},
         .found = film,
         .foundNode = upgrade,
         .nodesNow = {{archived, other}},
         .standing = Standing::replaced,
         .replaced = 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FileQueue queue;
        std::vector<QueuedFileItem> files;
        for (const Queued& queued : testCase.queued) {
            // The node and the notAsRead mark are set by hand, because the item is made from a
            // made-up path and empty metadata.
            QueuedFileItem file = QueuedFileItem::added(queued.url, {});
            file.node = queued.node;
            file.notAsRead = queued.notAsRead;
            files.push_back(std::move(file));
        }
        queue.append(std::move(files));
        // Rows without queued files pass no queue at all, so the null queue is covered as well.
        KnownFiles known(testCase.added.size(), testCase.queued.empty() ? nullptr : &queue);
        std::vector<std::string> lexicalPaths;
        lexicalPaths.reserve(testCase.added.size()); // viewed by known: never moved
        for (const Added& added : testCase.added) {
            // emplace_back returns the stored string, so the view points into the vector and not
            // at a temporary. Without the reserve, growth could move a short string along with the
            // characters held inside it.
            known.add(added.url, lexicalPaths.emplace_back(FileIdentity::lexicalPath(added.url)), added.node,
                      added.age);
        }
        // The found path goes through the same lexicalPath function as the added ones, which makes
        // the two comparable.
        const MKVFileDiscovery::FoundMKVFile found{.url = testCase.found,
                                                   .lexicalPath = FileIdentity::lexicalPath(testCase.found),
                                                   .node = testCase.foundNode};
        KnownFiles::LookUps toLookUp;
        const auto [standing, replaced] = known.standingOf(found, testCase.nodesNow, toLookUp);
        EXPECT_STREQ(nameOf(standing), nameOf(testCase.standing));
        // Compares addresses: the result must be the queue's own item, not an equal copy.
        EXPECT_EQ(replaced, testCase.replaced ? &queue.items()[*testCase.replaced] : nullptr);
        EXPECT_EQ(toLookUp, testCase.lookUps);
    }
}

} // namespace
} // namespace tessary
