#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"
#include "support/TabChain.hpp"
#include "support/ToldEvents.hpp"

#include "widgets/main/FileListView.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/shell/AppMainWindow.hpp"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;
using testing::MainWindowFixture;

QAccessibleInterface* readingOf(QWidget* widget) {
    return widget == nullptr ? nullptr : QAccessible::queryAccessibleInterface(widget);
}

// "<role> '<name>' — '<description>'" of a widget's reading, "none" without one.
std::string readAs(QWidget* widget) {
    QAccessibleInterface* reading = readingOf(widget);
    if (reading == nullptr) return "none";
    return QStringLiteral("%1 '%2' \u2014 '%3'")
        .arg(QString::number(static_cast<int>(reading->role()), 16), reading->text(QAccessible::Name),
             reading->text(QAccessible::Description))
        .toStdString();
}

std::string notification(const QString& name, const QString& description = {}) {
    return QStringLiteral("%1 '%2' \u2014 '%3'")
        .arg(QString::number(static_cast<int>(QAccessible::Notification), 16), name, description)
        .toStdString();
}

// The program's own main window, not yet shown, over a fresh model that looks
// up no skip timings.
MainWindow& appWindow(MainWindowFixture& fixture) {
    fixture.model = std::make_unique<TessaryModel>(fixture.setup);
    EXPECT_TRUE(ModelTestSupport::settled(*fixture.model));
    fixture.model->settings().setLookUpSkipMarkers(false);
    fixture.window.reset(makeAppMainWindow(*fixture.model, fixture.dialogs, fixture.desktop));
    return *fixture.window;
}

// The main window showing one file of the sample films.
struct ShownFile {
    ShownFile() {
        appWindow(fixture).show();
        model().addURLs({fixture.copySample("Films/Heat (1995).mkv")});
        EXPECT_TRUE(waitUntil([&] { return model().readyItems().size() == 1; }));
        file = model().items()[0].id;
        model().setSelectedID(file);
        settle();
    }
    TessaryModel& model() { return *fixture.model; }
    MainWindow& window() { return *fixture.window; }
    void settle() { EXPECT_TRUE(testing::windowSettled(window(), &model())); }
    template <class Widget = QWidget>
    Widget* child(const char* name) {
        auto* found = window().findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    MainWindowFixture fixture;
    UUID file;
};

// The program's own main window, empty and then showing one file as a film, an
// episode and an extra, failed and saved: no part reaches a screen reader as
// filler with neither a name nor parts of its own. The cards' symbols, the
// banners' marks and the toolbar's spacers are left out, each artwork slot's
// picture is a picture named by its slot, and the line between the columns is
// a separator.
TEST(MainWindowReading, NoPartIsNamelessFillerWhateverTheShownFile) {
    MainWindowFixture fixture;
    MainWindow& window = appWindow(fixture);
    TessaryModel& model = *fixture.model;
    window.show();
    ASSERT_TRUE(testing::windowSettled(window, &model));
    EXPECT_EQ(testing::namelessFillers(&window).join("\n").toStdString(), "") << "empty";

    model.addURLs({fixture.copySample("Films/Heat (1995).mkv")});
    ASSERT_TRUE(waitUntil([&] { return model.readyItems().size() == 1; }));
    const UUID file = model.items()[0].id;
    model.setSelectedID(file);
    for (const MediaKind::PickerKind kind :
         {MediaKind::PickerKind::film, MediaKind::PickerKind::episode, MediaKind::PickerKind::extra}) {
        model.setKind(kind, file);
        ASSERT_TRUE(testing::windowSettled(window, &model));
        EXPECT_EQ(testing::namelessFillers(&window).join("\n").toStdString(), "") << rawValue(kind);
    }
    for (const QueuedFileStatus status : {QueuedFileStatus::failed, QueuedFileStatus::finished}) {
        model.modifyItem(file, [status](QueuedFileItem& item) { item.status = status; });
        ASSERT_TRUE(testing::windowSettled(window, &model));
        EXPECT_EQ(testing::namelessFillers(&window).join("\n").toStdString(), "")
            << (status == QueuedFileStatus::failed ? "failed" : "saved");
    }

    // What the parts that stay read as.
    model.setKind(MediaKind::PickerKind::film, file);
    ASSERT_TRUE(testing::windowSettled(window, &model));
    QWidget* poster = window.findChild<QWidget*>("artworkSlot-poster");
    ASSERT_NE(poster, nullptr);
    QAccessibleInterface* picture = readingOf(poster->findChild<QWidget*>("thumbnail"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name).toStdString(), "Poster");
    EXPECT_EQ(picture->parent()->object(), poster);
    QAccessibleInterface* divider = readingOf(window.findChild<QWidget*>("columnDivider"));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->role(), QAccessible::Separator);
    // The toolbar keeps its role and name with its spacers left out.
    QAccessibleInterface* toolbar = readingOf(window.findChild<QToolBar*>("mainToolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->role(), QAccessible::ToolBar);
    EXPECT_EQ(toolbar->text(QAccessible::Name).toStdString(), "Toolbar");
    QStringList buttons;
    for (int index = 0; index < toolbar->childCount(); ++index) {
        if (!toolbar->child(index)->state().invisible) buttons << toolbar->child(index)->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons.join(" | ").toStdString(), "Settings | Add Files\u2026 | Look Up | Save 1 File");
}

// What a save, a failed look-up and the notices say reaches a screen reader as
// a notification, which it speaks as it is shown: read by its text, with what
// follows the headline as its description. A stage of work is one too, its
// percentage the value of a progress bar. The banners' symbols are left out.
TEST(MainWindowReading, OutcomesAndNoticesAreNotificationsWithoutNamelessPictures) {
    ShownFile shown;
    TessaryModel& model = shown.model();
    const QString offline = QStringLiteral("Tessary couldn't reach TMDB. Check the internet connection and try again.");
    model.setLookupProblem(LookupBannerProblem{.message = offline.toStdString()});
    model.setDropNotice("No MKV files were found.");
    shown.settle();
    const auto bannerLines = shown.window().findChildren<QLabel*>(QStringLiteral("bannerMessage"));
    QStringList spoken;
    for (QLabel* line : bannerLines) {
        if (line->isVisible()) spoken << QString::fromStdString(readAs(line));
    }
    spoken.sort();
    EXPECT_EQ(spoken.join(" | ").toStdString(),
              notification("No MKV files were found.") + " | " + notification(offline)) << "the banners";
    EXPECT_EQ(testing::namelessPictures(&shown.window()).join("\n").toStdString(), "");

    model.modifyItem(shown.file, [](QueuedFileItem& item) {
        item.status = QueuedFileStatus::writing;
        item.writeStage = WriteStageText{.stage = "Saving NFO and pictures (1 of 3)"};
        item.writeProgress = 0.404;
    });
    shown.settle();
    // Said by a notice of its own, which keeps its words while a screen reader gets to them.
    QStringList said;
    for (QLabel* notice : shown.window().findChildren<QLabel*>(QStringLiteral("writeStageSpoken"))) {
        if (notice->isVisible()) said << QString::fromStdString(readAs(notice));
    }
    EXPECT_EQ(said.join(" | ").toStdString(), notification("Saving NFO and pictures (1 of 3)"));
    QAccessibleInterface* bar = readingOf(shown.child("writeProgressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Saving progress");
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 40);

    model.modifyItem(shown.file, [](QueuedFileItem& item) {
        item.status = QueuedFileStatus::finished;
        item.writeDuration = 0.2;
    });
    shown.settle();
    EXPECT_EQ(readAs(shown.child("finishedTitle")),
              notification("Saved and verified in 0.2 s", "Updated MKV file. Video and audio verified unchanged."));

    model.modifyItem(shown.file, [](QueuedFileItem& item) { item.status = QueuedFileStatus::failed; });
    shown.settle();
    EXPECT_EQ(readAs(shown.child("errorTitle")),
              notification("Writing stopped \u2014 original file was restored",
                           "Tessary stopped writing and restored your original file so nothing was lost."));
    EXPECT_EQ(testing::namelessPictures(&shown.window()).join("\n").toStdString(), "");
}

// The inspector's menus are named by what they choose, with their choice as
// their value, for every kind that shows them.
TEST(MainWindowReading, MenusAreNamedByTheirLabelsWithTheirChoiceAsValue) {
    ShownFile shown;
    const struct {
        MediaKind::PickerKind kind;
        std::vector<std::pair<const char*, const char*>> menus; // object name, spoken name
    } cases[] = {
        {MediaKind::PickerKind::film,
         {{"ratingCountry", "Rating country"}, {"ageRating", "Age rating"}, {"saveModePicker", "Save mode"}}},
        {MediaKind::PickerKind::extra, {{"category", "Category"}, {"saveModePicker", "Save mode"}}},
    };
    for (const auto& c : cases) {
        shown.model().setKind(c.kind, shown.file);
        shown.settle();
        for (const auto& [object, name] : c.menus) {
            auto* menu = shown.child<QComboBox>(object);
            ASSERT_NE(menu, nullptr);
            QAccessibleInterface* reading = readingOf(menu);
            ASSERT_NE(reading, nullptr);
            EXPECT_EQ(reading->role(), QAccessible::ComboBox) << object;
            EXPECT_EQ(reading->text(QAccessible::Name).toStdString(), name) << rawValue(c.kind);
            EXPECT_EQ(reading->text(QAccessible::Value), menu->currentText()) << object;
        }
    }
}

// An episode shows two rows that add a cast member with fields of the same
// names: each row is a group named by whose cast it adds to.
TEST(MainWindowReading, EachCastRowSaysWhoseCastItAddsTo) {
    ShownFile shown;
    const auto groupOf = [&](const char* field) {
        QWidget* widget = shown.child(field);
        QAccessibleInterface* parent = widget != nullptr ? readingOf(widget)->parent() : nullptr;
        return parent == nullptr ? std::string("none")
                                 : QStringLiteral("%1 '%2'")
                                       .arg(QString::number(static_cast<int>(parent->role()), 16),
                                            parent->text(QAccessible::Name))
                                       .toStdString();
    };
    const auto group = [](const char* name) {
        return QString::number(static_cast<int>(QAccessible::Grouping), 16).toStdString() + " '" + name + "'";
    };
    EXPECT_EQ(groupOf("castActorName"), group("Cast")) << "a film";
    shown.model().setKind(MediaKind::PickerKind::episode, shown.file);
    shown.settle();
    for (const char* field : {"castActorName", "castCharacterName"}) {
        EXPECT_EQ(groupOf(field), group("Episode guest cast")) << field;
    }
    for (const char* field : {"seriesCastActorName", "seriesCastCharacterName"}) {
        EXPECT_EQ(groupOf(field), group("Series cast")) << field;
    }
}

// Moving between a film, an episode and an extra, as a click on its row does,
// tells a screen reader few enough things that it keeps them all (past about a
// hundred waiting it drops what comes, a notice too): no object is told its
// name more than once, and a field away from the keyboard is told its caret
// moved only along with a text of its own that changed, and once. The first
// move to a kind not shown before counts alike: the window settled, the parts
// only that kind shows are made already.
TEST(MainWindowReading, ShowingAnotherFileTellsAScreenReaderLittle) {
    MainWindowFixture fixture;
    MainWindow& window = appWindow(fixture);
    TessaryModel& model = *fixture.model;
    window.resize(1320, 860);
    window.show();
    model.addURLs({fixture.copySample("Films/Copper Lane (2003).mkv"),
                   fixture.copySample("Show Name/Season 01/Show Name - S01E02.mkv", "ffmpeg-chapters.mkv"),
                   fixture.copySample("Films/Copper Lane (2003)/Copper Lane (2003)-trailer.mkv")});
    ASSERT_TRUE(waitUntil([&] { return model.readyItems().size() == 3; }));
    std::map<std::string, UUID> byKind;
    for (const QueuedFileItem& item : model.items()) {
        const MediaKind& kind = item.metadata.kind;
        byKind[kind.isFilm() ? "film" : kind.isEpisode() ? "episode" : "extra"] = item.id;
    }
    ASSERT_EQ(byKind.size(), 3U);
    auto* list = window.findChild<FileListView*>();
    ASSERT_NE(list, nullptr);
    const auto clickRow = [&](const UUID& file) {
        const QRect row = list->visualRect(list->listModel()->index(list->listModel()->rowOf(file)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 24, row.center().y()));
        ASSERT_EQ(model.selectedID(), file);
        ASSERT_TRUE(testing::windowSettled(window, &model));
    };
    clickRow(byKind["film"]);

    testing::ToldEvents told;
    ASSERT_TRUE(testing::ToldEvents::active());
    std::string from = "film";
    for (const std::string to : {"episode", "extra", "film", "episode", "film", "extra", "episode"}) {
        const std::string move = from + " to " + to;
        from = to;
        told.clear();
        clickRow(byKind[to]);
        const std::vector<testing::ToldEvent> queued = told.queued();
        EXPECT_LE(queued.size(), 40U) << move << "\n" << testing::ToldEvents::describe(queued).toStdString();

        std::map<QObject*, int> names;
        std::map<QObject*, int> carets;
        std::map<QObject*, int> texts;
        for (const testing::ToldEvent& event : told.events()) {
            if (event.object == nullptr) continue;
            if (event.type == QAccessible::NameChanged) {
                EXPECT_EQ(++names[event.object], 1) << move << ": named again: " << event.describedAs.toStdString();
            }
            if (event.type == QAccessible::TextCaretMoved && !event.hadFocus) ++carets[event.object];
            if (event.type == QAccessible::TextInserted || event.type == QAccessible::TextRemoved ||
                event.type == QAccessible::TextUpdated) {
                ++texts[event.object];
            }
        }
        for (const auto& [field, moves] : carets) {
            EXPECT_EQ(moves, 1) << move << ": caret of " << field->objectName().toStdString();
            EXPECT_EQ(texts[field], 1) << move << ": text of " << field->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace tessary
