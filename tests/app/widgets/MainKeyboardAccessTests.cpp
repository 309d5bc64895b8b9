#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace tessary {
namespace {

using ModelTestSupport::waitUntil;
using testing::MainWindowFixture;

QString accessibleNameOf(QWidget* widget) {
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(widget);
    return reading != nullptr ? reading->text(QAccessible::Name) : QString();
}

// The stops Tab visits, in its order, from the window's first one round to it.
std::vector<QWidget*> tabStops(QWidget& window) {
    std::vector<QWidget*> stops;
    QWidget* start = &window;
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(&window) && w->isEnabled() &&
            w->focusProxy() == nullptr && w->window() == &window) {
            stops.push_back(w);
        }
    }
    return stops;
}

// The shown window over one real film, its inspector built with every card.
struct InspectedFilm {
    MainWindowFixture fixture;
    MainWindow* window = nullptr;
    UUID film;

    InspectedFilm() {
        window = &fixture.open();
        TessaryModel& model = *fixture.model;
        window->setInspectorFactory([&model](const UUID& file, QWidget* parent) {
            return new InspectorPane(model, file, {.cards = appInspectorCards()}, parent);
        });
        model.settings().setLookUpSkipMarkers(false);
        model.addURLs({fixture.copySample("Films/Heat (1995).mkv"), fixture.copySample("Films/Ronin (1998).mkv")});
        EXPECT_TRUE(waitUntil([&] { return model.readyItems().size() == 2; }));
        film = model.items()[0].id;
        model.setSelectedID(film);
        window->resize(1320, 860);
        EXPECT_TRUE(testing::windowSettled(*window, &model));
    }

    [[nodiscard]] InspectorPane& pane() const { return *dynamic_cast<InspectorPane*>(window->inspector()); }
    [[nodiscard]] const QueuedFileItem& item() const {
        return *std::ranges::find(fixture.model->items(), film, &QueuedFileItem::id);
    }
};

// Tab goes through the toolbar, the file list, then the inspector card by card,
// each card's rows top to bottom and left to right, and the footer last; every
// stop says what it is.
TEST(MainWindowKeyboard, TabFollowsTheScreenAndEveryStopIsNamed) {
    InspectedFilm f;
    const std::vector<QWidget*> stops = tabStops(*f.window);
    ASSERT_GT(stops.size(), 10U);

    std::vector<std::string> names;
    for (QWidget* stop : stops) {
        names.push_back(stop->objectName().toStdString());
        EXPECT_FALSE(accessibleNameOf(stop).isEmpty())
            << "unnamed stop " << stop->metaObject()->className() << " " << stop->objectName().toStdString();
    }
    const auto at = [&](const std::string& name) {
        const auto found = std::ranges::find(names, name);
        EXPECT_NE(found, names.end()) << name;
        return found - names.begin();
    };
    EXPECT_EQ(at("settingsButton"), 0) << "the toolbar comes first";
    // The window's main action, at the toolbar's end, before the left column.
    EXPECT_LT(at("addFilesButton"), at("saveButton"));
    EXPECT_LT(at("saveButton"), at("clearQueueButton"));
    EXPECT_EQ(accessibleNameOf(stops[at("saveButton")]), "Save 2 Files");
    EXPECT_LT(at("clearQueueButton"), at("fileList"));
    EXPECT_LT(at("fileList"), at("editSettingsButton"));
    EXPECT_LT(at("editSettingsButton"), at("filmTitle")) << "the left column before the inspector";
    EXPECT_LT(at("filmTitle"), at("sortTitle"));
    EXPECT_LT(at("tmdb"), at("imdb"));
    EXPECT_LT(at("imdb"), at("tvdb"));
    EXPECT_LT(at("tvdb"), at("chooseButton")) << "the details card before the artwork card";
    EXPECT_LT(at("chooseButton"), at("summaryToggle")) << "the artwork card before the write summary";
    EXPECT_EQ(names.back(), "saveThisFile") << "the footer comes last";
    EXPECT_LT(at("saveModePicker"), at("saveThisFile"));

    // Inside the cards: never back up the screen, and left to right along a row.
    QWidget* cards = f.pane().findChild<QWidget*>("inspectorCards");
    ASSERT_NE(cards, nullptr);
    const QWidget* previous = nullptr;
    QRect previousBox;
    for (QWidget* stop : stops) {
        if (!cards->isAncestorOf(stop)) continue;
        const QRect box(stop->mapTo(cards, QPoint(0, 0)), stop->size());
        if (previous != nullptr) {
            const bool sameRow = box.center().y() < previousBox.bottom() && box.center().y() > previousBox.top();
            if (sameRow) {
                EXPECT_GT(box.left(), previousBox.left())
                    << previous->objectName().toStdString() << " then " << stop->objectName().toStdString();
            } else {
                EXPECT_GE(box.center().y(), previousBox.bottom())
                    << previous->objectName().toStdString() << " then " << stop->objectName().toStdString();
            }
        }
        previous = stop;
        previousBox = box;
    }
}

// Text put in by assistive technology (or any other way than typing) reaches
// the model exactly as typed text does; a refresh from the model does not.
TEST(InspectorKeyboard, TextSetThroughAccessibilityIsCommittedLikeTyping) {
    InspectedFilm f;
    struct Case {
        const char* field;
        QString text;
        std::function<bool(const MediaMetadata&)> stored;
    };
    const std::vector<Case> cases = {
        {"filmTitle", "Heat Redux", [](const MediaMetadata& m) { return m.item.title == "Heat Redux"; }},
        {"tmdb", "949", [](const MediaMetadata& m) { return m.externalIDs.tmdb == "949"; }},
        // A typed value: the year is read and stored as a date.
        {"releaseDate", "1995", [](const MediaMetadata& m) {
             return m.item.releaseDate && m.item.releaseDate->isoString() == "1995";
         }},
    };
    for (const Case& c : cases) {
        auto* field = f.pane().findChild<InspectorLineEdit*>(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(reading, nullptr);
        QAccessibleEditableTextInterface* editable = reading->editableTextInterface();
        ASSERT_NE(editable, nullptr) << c.field;
        editable->replaceText(0, static_cast<int>(field->text().size()), c.text);
        EXPECT_TRUE(c.stored(f.item().metadata)) << c.field;
    }

    // setText, as another program or a test would: committed too.
    auto* sortTitle = f.pane().findChild<InspectorLineEdit*>("sortTitle");
    sortTitle->setText("Heat, The");
    EXPECT_EQ(f.item().metadata.item.sortTitle, "Heat, The");

    // A change made elsewhere is shown, not sent back as an edit of the field.
    int edits = 0;
    QObject::connect(sortTitle, &InspectorLineEdit::textEntered, [&] { ++edits; });
    f.fixture.model->updateMetadata(f.film, MetadataFieldKey::sortTitle,
                                    [](MediaMetadata& m) { m.item.sortTitle = "Heat"; });
    ASSERT_TRUE(testing::windowSettled(*f.window, f.fixture.model.get()));
    EXPECT_EQ(sortTitle->text(), "Heat");
    EXPECT_EQ(edits, 0);
}

// The keyboard starts where the work starts: on Add MKV Files while the list is
// empty, on the file list once files come (however soon after the window), and
// back on Add MKV Files once the list is emptied. Clear, which discards the
// list, never has it first.
TEST(MainWindowKeyboard, TheFirstFocusIsTheFileListOrAddFilesNeverClear) {
    MainWindowFixture fixture;
    MainWindow& window = fixture.open();
    QStringList focused;
    const QMetaObject::Connection noting =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (now != nullptr) focused << now->objectName();
        });
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow() && QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "emptyAddFilesButton");

    fixture.model->addURLs({fixture.copySample("Films/Heat (1995).mkv")});
    ASSERT_TRUE(waitUntil([&] { return fixture.model->items().size() == 1; }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "fileList");

    fixture.model->clearQueue();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->items().empty(); }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "emptyAddFilesButton");
    QObject::disconnect(noting);
    EXPECT_FALSE(focused.contains("clearQueueButton")) << focused.join(", ").toStdString();

    // A window that opens over files already queued starts on the list too.
    fixture.window.reset();
    fixture.model->addURLs({fixture.copySample("Films/Ronin (1998).mkv")});
    ASSERT_TRUE(waitUntil([&] { return fixture.model->items().size() == 1; }));
    fixture.window = std::make_unique<MainWindow>(*fixture.model, fixture.dialogs, fixture.desktop);
    fixture.window->show();
    fixture.window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return fixture.window->isActiveWindow() && QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "fileList");
}

struct FileListWorld {
    MainWindowFixture fixture;
    MainWindow* window = nullptr;
    FileListView* list = nullptr;

    FileListWorld() {
        window = &fixture.open();
        fixture.model->setItems({ModelTestSupport::queuedFile("/films/A (2001).mkv"),
                                 ModelTestSupport::queuedFile("/films/B (2002).mkv")});
        fixture.model->setFinished({FinishedTagRecord{.fileName = "Saved.mkv", .outputURL = "/films/Saved.mkv"}});
        list = window->findChild<FileListView*>();
        EXPECT_TRUE(testing::windowSettled(*window, fixture.model.get()));
    }

    [[nodiscard]] int rowOf(const UUID& id) const { return list->listModel()->rowOf(id); }
    [[nodiscard]] UUID id(std::size_t index) const { return fixture.model->items()[index].id; }
};

// Every row's action is in the accessibility tree, named, and does what it says.
TEST(FileListAccessibility, RowsAndTheirButtonsAreNamedAndPressable) {
    FileListWorld w;
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(w.list);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->role(), QAccessible::List);
    EXPECT_EQ(reading->text(QAccessible::Name), "Files to save");
    ASSERT_EQ(reading->childCount(), w.list->listModel()->rowCount());

    const UUID a = w.id(0);
    const UUID b = w.id(1);
    QAccessibleInterface* rowB = reading->child(w.rowOf(b));
    ASSERT_NE(rowB, nullptr);
    EXPECT_EQ(rowB->role(), QAccessible::ListItem);
    EXPECT_EQ(rowB->text(QAccessible::Name), "B (2002).mkv");
    EXPECT_EQ(rowB->parent(), reading);
    EXPECT_EQ(reading->indexOfChild(rowB), w.rowOf(b));
    EXPECT_TRUE(rowB->state().selectable);
    EXPECT_FALSE(rowB->state().selected);
    ASSERT_EQ(rowB->childCount(), 1);
    QAccessibleInterface* removeB = rowB->child(0);
    EXPECT_EQ(removeB->role(), QAccessible::Button);
    EXPECT_EQ(removeB->text(QAccessible::Name), "Remove B (2002).mkv from list");
    EXPECT_EQ(removeB->text(QAccessible::Description), "Remove from list");
    EXPECT_EQ(removeB->parent(), rowB);
    EXPECT_TRUE(removeB->rect().isValid());
    EXPECT_EQ(reading->childAt(removeB->rect().center().x(), removeB->rect().center().y()), rowB);
    EXPECT_EQ(rowB->childAt(removeB->rect().center().x(), removeB->rect().center().y()), removeB);

    // The row's one action selects the file; the button's removes it.
    ASSERT_EQ(rowB->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    rowB->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(w.fixture.model->selectedID(), b);
    EXPECT_TRUE(reading->child(w.rowOf(b))->state().selected);
    reading->child(w.rowOf(b))->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(w.fixture.model->items().size(), 1U);
    EXPECT_EQ(w.fixture.model->items()[0].id, a);
    EXPECT_EQ(reading->childCount(), w.list->listModel()->rowCount());

    // The saved row's button shows the file; the saved header's clears the list.
    const int savedRow = w.list->listModel()->rowCount() - 1;
    QAccessibleInterface* show = reading->child(savedRow)->child(0);
    EXPECT_EQ(show->text(QAccessible::Name), "Show Saved.mkv in file manager");
    show->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(w.fixture.desktop.revealed.size(), 1U);
    EXPECT_EQ(w.fixture.desktop.revealed[0], "/films/Saved.mkv");
    QAccessibleInterface* header = reading->child(savedRow - 1);
    EXPECT_EQ(header->role(), QAccessible::Heading);
    EXPECT_EQ(header->child(0)->text(QAccessible::Name), "Clear recently saved");
    header->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(w.fixture.model->finished().empty());
}

// The keyboard reaches the same actions: Tab from a row to its button and on out
// of the list, Return on the button, Delete on the row; arrows reach saved rows.
TEST(FileListKeyboard, TabReachesEachRowsButtonAndReturnPressesIt) {
    FileListWorld w;
    w.window->activateWindow();
    w.list->setFocus();
    const UUID a = w.id(0);
    const UUID b = w.id(1);
    w.fixture.model->setSelectedID(a);
    w.list->setCurrentIndex(w.list->listModel()->index(w.rowOf(a)));

    QTest::keyClick(w.list, Qt::Key_Tab);
    EXPECT_TRUE(w.list->hasFocus()) << "Tab stays in the list for the row's button";
    EXPECT_EQ(w.list->focusedPart(), FileListDelegate::Part::remove);
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(w.list);
    EXPECT_EQ(reading->focusChild(), reading->child(w.rowOf(a))->child(0));
    QTest::keyClick(w.list, Qt::Key_Backtab);
    EXPECT_EQ(w.list->focusedPart(), FileListDelegate::Part::row);
    QTest::keyClick(w.list, Qt::Key_Tab);
    QTest::keyClick(w.list, Qt::Key_Return);
    ASSERT_EQ(w.fixture.model->items().size(), 1U);
    EXPECT_EQ(w.fixture.model->items()[0].id, b);

    w.list->setFocus();
    w.list->setCurrentIndex(w.list->listModel()->index(w.rowOf(b)));
    QTest::keyClick(w.list, Qt::Key_Tab);
    QTest::keyClick(w.list, Qt::Key_Tab);
    EXPECT_FALSE(w.list->hasFocus()) << "a second Tab leaves the list";

    // Down past the drop row reaches the saved file; Return shows it.
    w.list->setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(w.list, Qt::Key_Down);
    QTest::keyClick(w.list, Qt::Key_Return);
    ASSERT_EQ(w.fixture.desktop.revealed.size(), 1U);

    w.fixture.model->setItems({ModelTestSupport::queuedFile("/films/C (2003).mkv")});
    w.list->setFocus();
    w.list->setCurrentIndex(w.list->listModel()->index(w.rowOf(w.id(0))));
    QTest::keyClick(w.list, Qt::Key_Delete);
    EXPECT_TRUE(w.fixture.model->items().empty());
}

} // namespace
} // namespace tessary
