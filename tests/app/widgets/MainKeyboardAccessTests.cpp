#include "app/model/ScriptedLookupEngine.hpp"
#include "support/AccessibleFocus.hpp"
#include "support/MainWindowFixture.hpp"
#include "support/Settling.hpp"

#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/main/FileListView.hpp"
#include "widgets/main/MainWindow.hpp"
#include "widgets/plextab/PlexSettingsTab.hpp"
#include "widgets/settings/SettingsWindow.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include "TMDB/TMDBError.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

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

// A window over a film, an episode and an extra, its inspector built with every card.
struct InspectedKinds {
    MainWindowFixture fixture;
    MainWindow* window = nullptr;
    FileListView* list = nullptr;
    std::vector<std::pair<const char*, UUID>> files;

    InspectedKinds() {
        window = &fixture.open();
        TessaryModel& model = *fixture.model;
        window->setInspectorFactory([&model](const UUID& file, QWidget* parent) {
            return new InspectorPane(model, file, {.cards = appInspectorCards()}, parent);
        });
        model.settings().setLookUpSkipMarkers(false);
        model.addURLs({fixture.copySample("Films/Heat (1995).mkv"), fixture.copySample("Show/Season 01/Show S01E01.mkv"),
                       fixture.copySample("Films/Heat (1995)/Heat (1995)-trailer.mkv")});
        EXPECT_TRUE(waitUntil([&] { return model.readyItems().size() == 3; }));
        for (const QueuedFileItem& item : model.items()) {
            const MediaKind& kind = item.metadata.kind;
            files.emplace_back(kind.isFilm() ? "film" : kind.isEpisode() ? "episode" : "extra", item.id);
        }
        std::ranges::sort(files, {}, [](const auto& file) { return std::string_view(file.first); });
        std::vector<std::string> kinds;
        for (const auto& file : files) kinds.emplace_back(file.first);
        EXPECT_EQ(kinds, (std::vector<std::string>{"episode", "extra", "film"}));
        list = window->findChild<FileListView*>();
        window->resize(1320, 860);
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }

    [[nodiscard]] InspectorPane& pane() const { return *dynamic_cast<InspectorPane*>(window->inspector()); }

    // The file shown, as a click on its row shows it: the keyboard on the row.
    void clickRow(const UUID& file) {
        const QRect row = list->visualRect(list->listModel()->index(list->listModel()->rowOf(file)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 24, row.center().y()));
        ASSERT_EQ(fixture.model->selectedID(), file);
        ASSERT_TRUE(testing::windowSettled(*window, fixture.model.get()));
        ASSERT_EQ(QApplication::focusWidget(), list);
    }
};

// Where the keyboard is: the focus widget, and on the file list the part of the
// current row (the row or its button).
struct KeyboardStop {
    QWidget* widget = nullptr;
    int part = 0;
    bool operator==(const KeyboardStop&) const = default;
    auto operator<=>(const KeyboardStop&) const = default;
};

KeyboardStop keyboardStop(const FileListView* list) {
    QWidget* focused = QApplication::focusWidget();
    return {focused, focused == list ? static_cast<int>(list->focusedPart()) : 0};
}

std::string nameOf(const KeyboardStop& stop) {
    if (stop.widget == nullptr) return "<nothing>";
    std::string name = stop.widget->objectName().isEmpty() ? stop.widget->metaObject()->className()
                                                           : stop.widget->objectName().toStdString();
    if (stop.part != 0) name += stop.part == static_cast<int>(FileListDelegate::Part::row) ? "/row" : "/button";
    return name;
}

std::string namesOf(const std::vector<KeyboardStop>& stops) {
    std::string names;
    for (const KeyboardStop& stop : stops) names += (names.empty() ? "" : " > ") + nameOf(stop);
    return names;
}

// Tab (or Shift+Tab) pressed from where the keyboard is until it comes back
// there: the stops of one round, the first where it started. A walk that comes
// round to another stop first, or never, fails with the stops it went through.
std::vector<KeyboardStop> walkRound(const FileListView* list, bool forward,
                                    const std::function<void(const KeyboardStop&)>& atEachStop) {
    const KeyboardStop start = keyboardStop(list);
    std::vector<KeyboardStop> round{start};
    for (int press = 0; press < 500; ++press) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) break;
        QTest::keyClick(focused, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        const KeyboardStop now = keyboardStop(list);
        atEachStop(now);
        if (now == start) return round;
        if (std::ranges::find(round, now) != round.end()) {
            ADD_FAILURE() << (forward ? "Tab" : "Shift+Tab") << " comes back to " << nameOf(now) << " without "
                          << "reaching " << nameOf(start) << " again: " << namesOf(round) << " > " << nameOf(now);
            return round;
        }
        round.push_back(now);
    }
    ADD_FAILURE() << (forward ? "Tab" : "Shift+Tab") << " never comes round: " << namesOf(round);
    return round;
}

// Every control the keyboard can reach in the shown window, as Qt's Tab would
// stop on it (a widget that hands its focus on is no control of its own).
std::set<QWidget*> focusableControls(QWidget& window) {
    std::set<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr &&
            widget->isVisibleTo(&window) && widget->isEnabled() && widget->window() == &window) {
            controls.insert(widget);
        }
    }
    return controls;
}

// Tab and Shift+Tab from a clicked row of the file list go round the whole
// window, through every control once, in opposite orders: the toolbar, Clear
// and the list as well as the inspector and its footer; and each control Tab
// puts the keyboard on in the inspector is scrolled into sight, from wherever
// the column was left. Only the keyboard scrolls it: a click or the program
// putting the focus on a control does not.
TEST(MainWindowKeyboard, TabAndShiftTabGoRoundEveryControlOnceAndScrollItIntoSight) {
    InspectedKinds w;
    for (const auto& [kind, file] : w.files) {
        SCOPED_TRACE(kind);
        w.clickRow(file);
        QScrollArea& scroll = w.pane().scrollArea();
        QScrollBar& bar = *scroll.verticalScrollBar();
        ASSERT_GT(bar.maximum(), 0) << "the inspector's column is taller than its view";
        std::vector<std::string> unseen;
        const auto inSight = [&](const KeyboardStop& stop) {
            if (stop.widget == nullptr || !scroll.widget()->isAncestorOf(stop.widget)) return;
            const QRect box(stop.widget->mapTo(scroll.viewport(), QPoint(0, 0)), stop.widget->size());
            if (!scroll.viewport()->rect().contains(box)) unseen.push_back(nameOf(stop));
        };

        // Shift+Tab first, with the column at its top: the last card's controls come
        // first; then Tab, with the column at its foot: the first card's.
        bar.setValue(0);
        const std::vector<KeyboardStop> backward = walkRound(w.list, false, inSight);
        bar.setValue(bar.maximum());
        const std::vector<KeyboardStop> forward = walkRound(w.list, true, inSight);
        EXPECT_EQ(unseen, std::vector<std::string>{}) << "focused by the keyboard out of sight";

        std::vector<KeyboardStop> forwardAgain(backward.begin() + 1, backward.end());
        std::ranges::reverse(forwardAgain);
        forwardAgain.insert(forwardAgain.begin(), backward.front());
        EXPECT_EQ(namesOf(forwardAgain), namesOf(forward)) << "Shift+Tab's round backwards is Tab's round";

        std::set<QWidget*> reached;
        for (const KeyboardStop& stop : forward) reached.insert(stop.widget);
        std::vector<std::string> missed;
        for (QWidget* control : focusableControls(*w.window)) {
            if (!reached.contains(control)) missed.push_back(control->objectName().toStdString());
        }
        EXPECT_EQ(missed, std::vector<std::string>{}) << "controls Tab never reaches: " << namesOf(forward);
        const auto reaches = [&](const char* name) {
            return std::ranges::any_of(forward, [&](const KeyboardStop& stop) { return nameOf(stop) == name; });
        };
        for (const char* control : {"settingsButton", "addFilesButton", "clearQueueButton", "fileList/row",
                                    "fileList/button", "saveThisFile"}) {
            EXPECT_TRUE(reaches(control)) << control << " is not in " << namesOf(forward);
        }
        EXPECT_TRUE(reaches("synopsisEditor")) << namesOf(forward);

        // A control given the keyboard by the program, or taken by a click, is left where it is.
        std::vector<QWidget*> inColumn;
        for (const KeyboardStop& stop : forward) {
            if (scroll.widget()->isAncestorOf(stop.widget)) inColumn.push_back(stop.widget);
        }
        ASSERT_GT(inColumn.size(), 1U);
        bar.setValue(bar.maximum());
        inColumn.front()->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(bar.value(), bar.maximum()) << "the program's focus scrolled the column";
        QWidget* last = inColumn.back();
        const QRect box(last->mapTo(scroll.widget(), QPoint(0, 0)), last->size());
        bar.setValue(box.top() + box.height() / 2 - scroll.viewport()->height());
        const int halfShown = bar.value();
        ASSERT_GT(halfShown, 0);
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(4, box.height() / 4));
        EXPECT_EQ(QApplication::focusWidget(), last);
        EXPECT_EQ(bar.value(), halfShown) << "a click scrolled the column";
    }
}

// Only the control with the keyboard tells assistive technology that it is
// focused: never a frame around it, the area its text is drawn in, or the
// list it is a row of; at every stop of Tab's round over each kind of file.
TEST(MainWindowAccessibility, OnlyTheControlWithTheKeyboardReportsFocus) {
    InspectedKinds w;
    for (const auto& [kind, file] : w.files) {
        SCOPED_TRACE(kind);
        w.clickRow(file);
        std::vector<std::string> wrong;
        walkRound(w.list, true, [&](const KeyboardStop& stop) {
            const std::vector<QAccessibleInterface*> focused = testing::focusedReadings(w.window);
            if (focused.size() != 1 || focused.front() != testing::keyboardReading()) {
                wrong.push_back(nameOf(stop) + ": " + testing::describeReadings(focused).toStdString());
            }
        });
        EXPECT_EQ(wrong, std::vector<std::string>{});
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

// A window over two films with a TMDB key and no network: every look-up is
// held until the test lets it fail as an offline one does.
struct OfflineFilms {
    MainWindowFixture fixture;
    std::shared_ptr<ModelTestSupport::ScriptedLookupEngine> engine =
        std::make_shared<ModelTestSupport::ScriptedLookupEngine>();
    MainWindow* window = nullptr;
    FileListView* list = nullptr;

    OfflineFilms() {
        fixture.setup.builtInKey = TMDBKey::parse(ModelTestSupport::validKey);
        fixture.setup.lookupEngine = engine;
        engine->hold();
        engine->onBatch = [](const std::vector<LookupFileInput>&) -> std::vector<LookupFileResult> {
            throw TMDBError::offline();
        };
        window = &fixture.open();
        TessaryModel& model = *fixture.model;
        window->setInspectorFactory([&model](const UUID& file, QWidget* parent) {
            return new InspectorPane(model, file, {.cards = appInspectorCards()}, parent);
        });
        model.settings().setLookupOnAdd(false);
        model.settings().setLookUpSkipMarkers(false);
        model.addURLs({fixture.copySample("Films/Heat (1995).mkv"), fixture.copySample("Films/Ronin (1998).mkv")});
        EXPECT_TRUE(waitUntil([&] { return model.readyItems().size() == 2; }));
        list = window->findChild<FileListView*>();
        window->resize(1320, 860);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // The film shown, as a click on its row shows it: the keyboard on the row.
        const QRect row = list->visualRect(list->listModel()->index(list->listModel()->rowOf(model.items()[0].id)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 24, row.center().y()));
        EXPECT_TRUE(testing::windowSettled(*window, &model));
        EXPECT_EQ(QApplication::focusWidget(), list);
    }

    // The look-up let go to fail, and the window at rest after it.
    void failLookUp() {
        engine->release();
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->isLookingUp(); }));
        ASSERT_TRUE(testing::windowSettled(*window, fixture.model.get()));
        EXPECT_TRUE(fixture.model->lookupProblem().has_value()) << "the look-up did not fail";
    }
};

// Tab, or Shift+Tab, from where the keyboard is until it is on `control`.
::testing::AssertionResult tabTo(const QWidget* control, bool forward) {
    for (int press = 0; press < 200 && QApplication::focusWidget() != control; ++press) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) break;
        QTest::keyClick(focused, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
    }
    if (QApplication::focusWidget() == control) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (forward ? "Tab" : "Shift+Tab") << " never reaches "
                                         << control->objectName().toStdString();
}

std::string focusName(const QWidget* widget) {
    if (widget == nullptr) return "<nothing>";
    const QString name = widget->objectName();
    return name.isEmpty() ? widget->metaObject()->className() : name.toStdString();
}

// Space on `pressed`, which has the keyboard and hides or is disabled for the
// action it starts; `finish` lets the action end and waits for it. The keyboard
// goes to `successor` as the control goes, and to nothing else until the end.
void pressAndFollow(QWidget* pressed, QWidget* successor, const std::function<void()>& finish) {
    ASSERT_EQ(QApplication::focusWidget(), pressed);
    std::vector<std::string> focused;
    const QMetaObject::Connection noting = QObject::connect(
        qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { focused.push_back(focusName(now)); });
    const QPointer<QWidget> control(pressed);
    QTest::keyClick(pressed, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return control.isNull() || !control->isVisible() || !control->isEnabled(); }))
        << "the pressed control stayed usable";
    EXPECT_EQ(focusName(QApplication::focusWidget()), focusName(successor)) << "as the pressed control went";
    finish();
    QObject::disconnect(noting);
    EXPECT_EQ(focusName(QApplication::focusWidget()), focusName(successor)) << "once the action ended";
    EXPECT_EQ(focused, std::vector<std::string>{focusName(successor)}) << "the keyboard went through these";
}

// A pressed control that hides or is disabled hands the keyboard to where the
// work goes on (the file's row, the field the address is typed in), never to
// its neighbour in Tab's order: after the tool bar's "Look Up" that was "Save 2
// Files", where Space pressed again (to retry a look-up that seemed to do
// nothing) writes every queued file; after "Save This File" the tool bar's
// Settings, where it stayed.
TEST(WindowKeyboard, APressedControlThatGoesAwayHandsTheKeyboardToWhereTheWorkGoesOn) {
    const struct {
        const char* action;
        std::function<void()> run;
    } cases[] = {
        {"the tool bar's Look Up",
         [] {
             OfflineFilms w;
             QWidget* lookUp = w.window->findChild<QWidget*>("lookUpButton");
             ASSERT_TRUE(tabTo(lookUp, false));
             pressAndFollow(lookUp, w.list, [&] { w.failLookUp(); });
             EXPECT_EQ(w.list->focusedPart(), FileListDelegate::Part::row);
         }},
        {"the banner's Look Up",
         [] {
             OfflineFilms w;
             auto* lookUp = w.window->inspector()->findChild<QAbstractButton*>("lookUp");
             ASSERT_NE(lookUp, nullptr);
             ASSERT_TRUE(tabTo(lookUp, true));
             pressAndFollow(lookUp, w.list, [&] { w.failLookUp(); });
         }},
        {"Save This File",
         [] {
             OfflineFilms w;
             auto* save = w.window->inspector()->findChild<QAbstractButton*>("saveThisFile");
             ASSERT_NE(save, nullptr);
             ASSERT_TRUE(tabTo(save, false));
             TessaryModel& model = *w.fixture.model;
             pressAndFollow(save, w.list, [&] {
                 ASSERT_TRUE(waitUntil([&] { return model.finished().size() == 1 && !model.isWritingBatch(); }));
                 ASSERT_TRUE(testing::windowSettled(*w.window, &model));
             });
         }},
        // Adding empties the fields and so disables Add: the next name is typed there.
        {"Add cast member",
         [] {
             OfflineFilms w;
             auto* actor = w.window->inspector()->findChild<QLineEdit*>("castActorName");
             auto* add = w.window->inspector()->findChild<QAbstractButton*>("castAdd");
             ASSERT_TRUE(actor != nullptr && add != nullptr);
             actor->setFocus(Qt::TabFocusReason);
             QTest::keyClicks(actor, "Al Pacino");
             ASSERT_TRUE(tabTo(add, true));
             pressAndFollow(add, actor, [&] { ASSERT_TRUE(testing::windowSettled(*w.window, w.fixture.model.get())); });
         }},
        {"Settings, Plex: Add server",
         [] {
             testing::ScratchFolder folder;
             TessaryModel model(ModelTestSupport::plexSetupIn(folder));
             ASSERT_TRUE(ModelTestSupport::settled(model));
             testing::RecordingDesktop desktop;
             testing::ScriptedDialogs dialogs;
             settings::SettingsWindow window(model, desktop);
             auto* tab = new PlexSettingsTab(model, dialogs);
             window.setPlexTab(tab);
             model.setSettingsSelectedTab(SettingsTab::plex);
             window.resize(580, 900);
             window.show();
             window.activateWindow();
             QApplication::setActiveWindow(&window);
             ASSERT_TRUE(testing::windowSettled(window));
             plextab::AddServerCard& add = tab->addCard();
             add.tokenField().setFocus(Qt::TabFocusReason);
             QTest::keyClicks(&add.tokenField(), "home-token");
             add.addressField().setFocus(Qt::TabFocusReason);
             // Nothing listens there: the add fails as with a server that is off.
             QTest::keyClicks(&add.addressField(), "127.0.0.1:9");
             ASSERT_TRUE(tabTo(&add.addButton(), true));
             pressAndFollow(&add.addButton(), &add.addressField(), [&] {
                 ASSERT_TRUE(waitUntil([&] { return !model.isAddingPlex(); }));
                 ASSERT_TRUE(testing::windowSettled(window));
                 EXPECT_TRUE(model.plexProblem().has_value()) << "the add did not fail";
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        c.run();
    }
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
    // The saved files are the header's own list, its last child: the items it
    // holds, which a screen reader counts, are the files to save.
    const auto savedHeaderRow = [&w] { return w.list->listModel()->savedHeaderRow(); };
    ASSERT_EQ(reading->childCount(), savedHeaderRow() + 1);
    int items = 0;
    for (int index = 0; index < reading->childCount(); ++index) {
        items += reading->child(index)->role() == QAccessible::ListItem ? 1 : 0;
    }
    EXPECT_EQ(items, 2);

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
    EXPECT_EQ(reading->childCount(), savedHeaderRow() + 1);

    // The saved header is a list named "Saved" of its button, then the saved
    // rows; a saved row's button shows the file, the header's clears the list.
    QAccessibleInterface* header = reading->child(savedHeaderRow());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::List);
    EXPECT_EQ(header->text(QAccessible::Name), "Saved");
    ASSERT_EQ(header->childCount(), 2);
    QAccessibleInterface* saved = header->child(1);
    EXPECT_EQ(saved->role(), QAccessible::ListItem);
    EXPECT_EQ(saved->text(QAccessible::Name), "Saved.mkv");
    EXPECT_EQ(saved->parent(), header);
    EXPECT_EQ(header->indexOfChild(saved), 1);
    EXPECT_EQ(reading->indexOfChild(saved), -1);
    const QPoint savedAt = saved->rect().center();
    EXPECT_EQ(reading->childAt(savedAt.x(), savedAt.y()), header);
    EXPECT_EQ(header->childAt(savedAt.x(), savedAt.y()), saved);
    QAccessibleInterface* show = saved->child(0);
    EXPECT_EQ(show->text(QAccessible::Name), "Show Saved.mkv in file manager");
    EXPECT_EQ(show->parent(), saved);
    show->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(w.fixture.desktop.revealed.size(), 1U);
    EXPECT_EQ(w.fixture.desktop.revealed[0], "/films/Saved.mkv");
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
