/*
 * Puts items with hand-made metadata into a model and reads them back through groupedItems,
 * comparing the order shown with the order queued. The metadata helpers give the items of one list
 * a common film or season, so that they land in a single section and only the sorting inside it is
 * tested. Edits go through modifyItem, after which the groups are asked for again. The notice test
 * needs no model: it runs a table through a static function.
 */
#include "ModelTestSupport.hpp"

#include <gtest/gtest.h>

// The order of the file list inside a section, and the notice of an add that added nothing.
namespace tessary {
namespace {

using namespace ModelTestSupport;
using testing::ScratchFolder;

// No edition makes the plain film; an edition that is present, even as an empty string, makes
// another version of it.
MediaMetadata zorroFilm(std::optional<std::string> edition = std::nullopt) {
    MediaMetadata metadata;
    metadata.kind = MediaKind::film(std::move(edition));
    metadata.item.title = "Zorro";
    return metadata;
}

// The parent's title equals the title in zorroFilm, which keeps the extra in the film's section.
MediaMetadata filmExtra() {
    MediaMetadata metadata;
    metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer, ParentRef{.title = "Zorro"});
    return metadata;
}

// Show and season are fixed and only the kind varies, so episodes, cuts and extras share one
// section.
MediaMetadata seasonOne(MediaKind kind) {
    MediaMetadata metadata;
    metadata.kind = std::move(kind);
    metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "Show"};
    metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
    return metadata;
}

class ListOrder : public ::testing::Test {
protected:
    // The file paths of the one section, in the order shown.
    std::vector<std::string> onlySection(std::vector<QueuedFileItem> items) {
        // Replaces the whole list, so a test can call this more than once.
        model.setItems(std::move(items));
        const auto groups = model.groupedItems();
        EXPECT_EQ(groups.size(), 1u);
        std::vector<std::string> paths;
        for (const auto* queued : groups.front().items) {
            paths.push_back(queued->url.string());
        }
        return paths;
    }

    // Declared before the model, which is set up in it: members are built in this order and
    // destroyed in reverse, so the folder outlasts the model.
    ScratchFolder folder;
    TessaryModel model{setupIn(folder)};
};

// Plain byte order would put "Beta" before "alpha" and "S01E10" before "S01E2"; the expected lists
// ignore case and compare digits as numbers.
TEST_F(ListOrder, KindRanksFirstThenNamesAsAFileManagerShowsThem) {
    // An empty edition still makes an alternative version; an extra named "A" comes after a film named "Z".
    EXPECT_EQ(onlySection({QueuedFileItem::added("/m/A trailer.mkv", filmExtra()),
                           QueuedFileItem::added("/m/Beta cut.mkv", zorroFilm("")),
                           QueuedFileItem::added("/m/Z.mkv", zorroFilm()),
                           QueuedFileItem::added("/m/alpha cut.mkv", zorroFilm("Extended"))}),
              (std::vector<std::string>{"/m/Z.mkv", "/m/alpha cut.mkv", "/m/Beta cut.mkv", "/m/A trailer.mkv"}));

    MediaMetadata seasonExtra = seasonOne(MediaKind::extra(ExtraScope::season, ExtraCategory::featurette, {}));
    EXPECT_EQ(onlySection({QueuedFileItem::added("/s/a extra.mkv", seasonExtra),
                           QueuedFileItem::added("/s/b cut.mkv", seasonOne(MediaKind::tvAlternateCut("Uncut"))),
                           QueuedFileItem::added("/s/Show S01E10.mkv", seasonOne(MediaKind::episode())),
                           QueuedFileItem::added("/s/Show S01E2.mkv", seasonOne(MediaKind::episode()))}),
              (std::vector<std::string>{"/s/Show S01E2.mkv", "/s/Show S01E10.mkv", "/s/b cut.mkv",
                                        "/s/a extra.mkv"}));
}

// Only the file name is compared, not the folder, so equal names must stay as queued: /b, /a, /c.
TEST_F(ListOrder, OneNameInTwoFoldersKeepsQueueOrder) {
    EXPECT_EQ(onlySection({QueuedFileItem::added("/b/Zorro.mkv", zorroFilm()),
                           QueuedFileItem::added("/a/Zorro.mkv", zorroFilm()),
                           QueuedFileItem::added("/c/Zorro.mkv", zorroFilm())}),
              (std::vector<std::string>{"/b/Zorro.mkv", "/a/Zorro.mkv", "/c/Zorro.mkv"}));
}

// Only the groups are reordered. The queue's own order holds, so an index into items() still means
// the same file after an edit.
TEST_F(ListOrder, TheEditedKindDecidesAndTheQueueStaysPut) {
    model.setItems({QueuedFileItem::added("/m/A.mkv", filmExtra()), QueuedFileItem::added("/m/B.mkv", zorroFilm())});
    EXPECT_EQ(model.groupedItems().front().items.front()->url, "/m/B.mkv");
    // Read as an extra, edited into the film itself.
    model.modifyItem(model.items()[0].id, [](QueuedFileItem& queued) { queued.metadata = zorroFilm(); });
    EXPECT_EQ(model.groupedItems().front().items.front()->url, "/m/A.mkv");
    EXPECT_EQ(model.items()[0].url, "/m/A.mkv");
    // The kind first read is not what counts.
    model.modifyItem(model.items()[1].id, [](QueuedFileItem& queued) { queued.metadata = filmExtra(); });
    EXPECT_EQ(model.groupedItems().front().items.back()->url, "/m/B.mkv");
}

TEST(NothingAddedNotice, SaysWhyNothingWasAdded) {
    // The count found picks the text: none, one or several. The folder flag matters only for a
    // single dropped path with nothing found; with two paths the general text is used whatever the
    // flag says.
    struct Row {
        std::vector<std::filesystem::path> dropped;
        std::int64_t found;
        bool singleIsFolder;
        std::string notice;
    };
    // The count in the notice is that of files found, not of paths dropped: four paths with three
    // MKV files give "Those 3 files". A trailing slash does not change the name that is quoted.
    const std::vector<Row> rows{
        {{"/media/Empty Show/"}, 0, true, "There are no MKV files in \u201CEmpty Show\u201D."},
        {{"/media/Empty Show"}, 0, true, "There are no MKV files in \u201CEmpty Show\u201D."},
        {{"/media/Film.srt"}, 0, false, "\u201CFilm.srt\u201D isn't an MKV file. Tessary works with MKV files only."},
        // A folder whose state could not be read counts as a file.
        {{"/media/Locked/"}, 0, false, "\u201CLocked\u201D isn't an MKV file. Tessary works with MKV files only."},
        {{"/media/a.txt", "/media/Folder"}, 0, true,
         "Nothing was added: Tessary works with MKV files, and there were none in what you dropped."},
        {{}, 0, false, "Nothing was added: Tessary works with MKV files, and there were none in what you dropped."},
        {{"/media/Film.mkv"}, 1, false, "That file is already in the list."},
        {{"/media/Show"}, 1, true, "That file is already in the list."},
        {{"/m/1.mkv", "/m/2.mkv", "/m/3.mkv", "/m/notes.txt"}, 3, false, "Those 3 files are already in the list."},
        {{"/media/Library"}, 1200, true, "Those 1200 files are already in the list."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TessaryModel::nothingAddedNotice(row.dropped, row.found, row.singleIsFolder), row.notice);
    }
}

} // namespace
} // namespace tessary
