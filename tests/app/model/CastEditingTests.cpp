/*
 * Checks how edits to a cast, and photos picked for actors, change the queued files of a model
 * built by EditingModel. Tests queue files with setItems, run an operation by item id or actor
 * name, then read items() again to compare metadata, editedFields and status. A cast member is
 * addressed by a text id of actor, bar and character, as in "Bo|Lead". An edit of a series' cast
 * has to reach queued files of the same series, and is recorded as a hand edit. A photo goes by
 * actor name alone and leaves no such record.
 */
#include "EditingTestSupport.hpp"

#include "support/TestPictures.hpp"

#include <gtest/gtest.h>

// The cast of a queued file and of its series, and photos chosen for actors.
namespace tessary {
namespace {

using namespace EditingTestSupport;
using Key = MetadataFieldKey;

// Keeps order and duplicates, so comparing the result shows where a member landed and whether one
// is there twice.
std::vector<std::string> actors(const std::vector<CastMember>& cast) {
    std::vector<std::string> names;
    for (const CastMember& member : cast) {
        names.push_back(member.actor);
    }
    return names;
}

TEST(CastEditing, MovingAMemberOntoAnother) {
    // Only B has a character, so its id is "B|Bee", while A and C have ids that end in the bar.
    const std::vector<CastMember> cast{CastMember{.actor = "A"}, CastMember{.actor = "B", .character = "Bee"},
                                       CastMember{.actor = "C"}};
    struct Row {
        std::string moved, onto;
        std::optional<std::vector<std::string>> expected; // absent: nothing changes
    };
    // The moved member takes the place the target had. A onto C leaves B, C and puts A at index 2,
    // after C; C onto A puts C at index 0, before A.
    const std::vector<Row> rows{
        {"A|", "C|", std::vector<std::string>{"B", "C", "A"}},
        {"C|", "A|", std::vector<std::string>{"C", "A", "B"}},
        {"B|Bee", "B|Bee", std::nullopt},
        {"A|", "D|", std::nullopt},
        {"B|", "A|", std::nullopt}, // B's id carries its character
    };
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moved + " onto " + row.onto);
        // The file and its series get the same cast, so one expected list serves both moves. The
        // local metadata stays untouched as the value to compare with when a move is refused.
        MediaMetadata metadata = episode(series("Show", "tv/1"), 1);
        metadata.item.cast = cast;
        metadata.collection->cast = cast;
        // Starting from a failed file makes both effects of an edit visible: the status turns to
        // ready and the error texts go away.
        model.setItems({failed("file", metadata)});
        model.moveCast(row.moved, row.onto, model.items()[0].id);
        model.moveSeriesCast(row.moved, row.onto, model.items()[0].id);
        const QueuedFileItem& file = model.items()[0];
        if (!row.expected) {
            EXPECT_EQ(file.metadata, metadata);
            EXPECT_TRUE(file.editedFields.empty());
            EXPECT_EQ(file.status, QueuedFileStatus::failed);
            continue;
        }
        EXPECT_EQ(actors(file.metadata.item.cast), *row.expected);
        EXPECT_EQ(actors(file.metadata.collection->cast), *row.expected);
        EXPECT_EQ(file.metadata.item.castArranged, true);
        EXPECT_EQ(file.metadata.collection->castArranged, true);
        // The two moves have run by now, and each adds its own key.
        EXPECT_EQ(file.editedFields, (std::set{Key::seriesCast, Key::cast}));
        EXPECT_EQ(file.status, QueuedFileStatus::ready);
        EXPECT_EQ(file.errorTitle, std::nullopt);
        EXPECT_EQ(file.errorMessage, std::nullopt);
    }
}

TEST(CastEditing, AddingAndRemovingSeriesCastMembers) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    MediaMetadata first = episode(series("Show", "tv/1"), 1, 1);
    first.collection->cast = {CastMember{.actor = "A"}};
    // This series is given "1" where the first has "tv/1", yet the loops below expect both files
    // to change together, so the two forms must count as one series.
    MediaMetadata second = episode(series("Show", "1"), 2, 2);
    second.collection->cast = {CastMember{.actor = "Z"}}; // replaced by the edited file's list
    model.setItems({queued("E1", first), queued("E2", second), queued("Heat", film("Heat")),
                    queued("None", episode(std::nullopt, 1))});
    const UUID id = model.items()[0].id;

    model.addSeriesCast("Bo", "Lead", id);
    // Adding the same member again is not merged into the first.
    model.addSeriesCast("Bo", "Lead", id);
    for (std::size_t index : {0, 1}) {
        EXPECT_EQ(actors(model.items()[index].metadata.collection->cast), (std::vector<std::string>{"A", "Bo", "Bo"}));
    }
    // Both entries of Bo share this id, so one removal takes A, Bo, Bo down to A.
    model.removeSeriesCast("Bo|Lead", id);
    for (std::size_t index : {0, 1}) {
        EXPECT_EQ(actors(model.items()[index].metadata.collection->cast), std::vector<std::string>{"A"});
    }

    // Removing an id the cast lacks still writes the list as a hand edit.
    MediaMetadata fresh = episode(series("Show", "tv/1"), 1, 1);
    model.setItems({failed("E1", fresh, QueuedFileStatus::finished)});
    model.removeSeriesCast("Nobody|", model.items()[0].id);
    EXPECT_EQ(model.items()[0].editedFields, std::set{Key::seriesCast});
    EXPECT_EQ(model.items()[0].metadata.collection->castArranged, true);
    EXPECT_EQ(model.items()[0].status, QueuedFileStatus::ready);

    // Without a series there is nothing to add to or remove from.
    model.setItems({failed("None", episode(std::nullopt, 1), QueuedFileStatus::finished)});
    // Created after setItems, so the count covers just the three calls below.
    QSignalSpy changes(&model, &TessaryModel::itemsChanged);
    model.addSeriesCast("Bo", std::nullopt, model.items()[0].id);
    model.removeSeriesCast("Bo|", model.items()[0].id);
    model.moveSeriesCast("A|", "B|", model.items()[0].id);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model.items()[0].status, QueuedFileStatus::finished);
}

// Drops a picture file on an actor and waits for the answer.
bool dropPhoto(TessaryModel& model, const std::filesystem::path& picture, const std::string& actor) {
    // Stays unset until the callback runs, which lets the wait tell a missing answer from a
    // refusal.
    std::optional<bool> taken;
    model.setCastPhoto(picture, actor, [&](bool result) { taken = result; });
    EXPECT_TRUE(ModelTestSupport::waitUntil([&] { return taken.has_value(); }));
    return taken.value_or(false);
}

TEST(CastEditing, APhotoReachesEveryRoleOfTheActor) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    MediaMetadata twoRoles = episode(series("Show", "tv/1"), 1);
    // Al plays two roles here and is in the series' cast too, so a match that stopped at the first
    // hit would fail below.
    twoRoles.item.cast = {CastMember{.actor = "Al", .character = "Twin one"}, CastMember{.actor = "Bo"},
                          CastMember{.actor = "Al", .character = "Twin two"}};
    twoRoles.collection->cast = {CastMember{.actor = "Al"}};
    MediaMetadata otherFilm = film("Heat");
    otherFilm.item.cast = {CastMember{.actor = "Al", .thumbURL = "https://image.example/al.jpg"}};
    model.setItems({failed("twins", twoRoles, QueuedFileStatus::finished), failed("heat", otherFilm),
                    queued("none", film("Ronin"), QueuedFileStatus::writing)});

    const Bytes jpeg = TestPictures::make(40, 60, ".jpg");
    ASSERT_TRUE(dropPhoto(model, fixture.folder.write("al.jpg", jpeg), "Al"));
    // Must hold before the next line, because at() throws for an actor without a photo.
    ASSERT_TRUE(model.chosenActorPhotos().contains("Al"));
    const ArtworkAsset& photo = model.chosenActorPhotos().at("Al");
    EXPECT_EQ(photo.width, 40);
    EXPECT_EQ(photo.height, 60);

    const QueuedFileItem& twins = model.items()[0];
    EXPECT_EQ(twins.metadata.item.cast[0].photo, photo);
    EXPECT_EQ(twins.metadata.item.cast[1].photo, std::nullopt);
    EXPECT_EQ(twins.metadata.item.cast[2].photo, photo);
    EXPECT_EQ(twins.metadata.collection->cast[0].photo, photo);
    const QueuedFileItem& heat = model.items()[1];
    EXPECT_EQ(heat.metadata.item.cast[0].photo, photo);
    // The chosen photo sits beside the looked-up address and does not replace it.
    EXPECT_EQ(heat.metadata.item.cast[0].thumbURL, "https://image.example/al.jpg");
    // Ready to save again, the last failure still readable; nothing recorded.
    for (const QueuedFileItem* file : {&twins, &heat}) {
        EXPECT_EQ(file->status, QueuedFileStatus::ready);
        EXPECT_EQ(file->errorTitle, "Couldn't save");
        EXPECT_TRUE(file->editedFields.empty());
        EXPECT_EQ(file->metadata.item.castArranged, std::nullopt);
    }
    // A file that is being written must not be put back to ready by a photo drop.
    EXPECT_EQ(model.items()[2].status, QueuedFileStatus::writing);

    // A file queued later gets the photo once its lookup results are carried in.
    MediaMetadata later = film("Insomnia");
    later.item.cast = {CastMember{.actor = "Al", .character = "Will"}};
    model.appendItems({queued("later", later)});
    // Takes a position in the queue, not an id: three files were queued before, so the appended
    // one is at index 3.
    model.applyChosenActorPhotos(3);
    EXPECT_EQ(model.items()[3].metadata.item.cast[0].photo, photo);
}

TEST(CastEditing, AFileThatIsNoPictureIsRefused) {
    EditingModel fixture;
    TessaryModel& model = *fixture.model;
    MediaMetadata metadata = film("Heat");
    metadata.item.cast = {CastMember{.actor = "Al"}};
    model.setItems({failed("heat", metadata, QueuedFileStatus::finished)});
    QSignalSpy changes(&model, &TessaryModel::itemsChanged);

    // The name says JPEG but the content is text, so the answer has to come from the content.
    EXPECT_FALSE(dropPhoto(model, fixture.folder.write("notes.jpg", "not a picture\n"), "Al"));
    EXPECT_FALSE(dropPhoto(model, fixture.folder / "missing.jpg", "Al"));
    EXPECT_TRUE(model.chosenActorPhotos().empty());
    EXPECT_EQ(changes.count(), 0);
    // Comparing the whole metadata also proves that no photo was left on the cast member.
    EXPECT_EQ(model.items()[0].metadata, metadata);
    EXPECT_EQ(model.items()[0].status, QueuedFileStatus::finished);
}

} // namespace
} // namespace tessary
