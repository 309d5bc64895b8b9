#include "app/model/SavingTestSupport.hpp"
#include "support/Settling.hpp"

#include "widgets/editors/CastAndCrewCard.hpp"
#include "widgets/editors/InspectorTextFields.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace tessary {
namespace {

using namespace SavingTestSupport;

// What a pane shows, widget by widget: every widget shown in it, named by its
// path (object names, or the class and its place among the shown widgets of that
// class beside it), with where it is and what it holds; and the popups it opened.
// Not the keyboard: each window gives it to a widget of its own when active.
using Shown = std::map<std::string, std::string>;

std::string describe(const QWidget& widget, const QWidget& pane) {
    std::ostringstream out;
    const QPoint at = widget.mapTo(&pane, QPoint(0, 0));
    out << widget.metaObject()->className() << " at " << at.x() << ',' << at.y() << ' ' << widget.width() << 'x'
        << widget.height() << (widget.isEnabled() ? "" : " disabled")
        << " name=" << widget.accessibleName().toStdString() << " tip=" << widget.toolTip().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) out << " text=" << label->text().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        out << " text=" << button->text().toStdString() << (button->isChecked() ? " checked" : "");
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
        out << " text=" << field->text().toStdString() << " cursor=" << field->cursorPosition()
            << (field->isUndoAvailable() ? " undo" : "") << (field->isModified() ? " modified" : "");
    }
    if (const auto* menu = qobject_cast<const QComboBox*>(&widget)) {
        out << " items=" << menu->count() << " current=" << menu->currentText().toStdString();
    }
    if (const auto* editor = qobject_cast<const QPlainTextEdit*>(&widget)) {
        out << " text=" << editor->toPlainText().toStdString()
            << (editor->document()->isUndoAvailable() ? " undo" : "");
    }
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(&widget)) {
        out << " scrolled=" << area->verticalScrollBar()->value();
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget)) {
        out << " rows=" << (view->model() ? view->model()->rowCount() : -1) << " current=" << view->currentIndex().row()
            << (view->indexWidget(view->currentIndex()) ? " editing" : "");
    }
    return out.str();
}

void collect(const QWidget& parent, const QWidget& pane, const std::string& path, Shown& shown) {
    std::map<std::string, int> places;
    for (const QObject* child : parent.children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr) continue;
        const std::string kind = widget->metaObject()->className();
        if (widget->isWindow()) {
            if (widget->isVisible()) shown[path + "/popup " + kind] = "open";
            continue;
        }
        if (!widget->isVisibleTo(&pane)) continue;
        const std::string name =
            widget->objectName().isEmpty() ? kind + '#' + std::to_string(places[kind]++) : widget->objectName().toStdString();
        shown[path + '/' + name] = describe(*widget, pane);
        collect(*widget, pane, path + '/' + name, shown);
    }
}

Shown shownBy(const InspectorPane& pane) {
    Shown shown;
    collect(pane, pane, "", shown);
    return shown;
}

// The entries that differ, for the failure message.
std::string differences(const Shown& kept, const Shown& fresh) {
    std::ostringstream out;
    for (const auto& [path, text] : kept) {
        const auto other = fresh.find(path);
        if (other == fresh.end()) out << "only kept: " << path << " = " << text << '\n';
        else if (other->second != text) out << path << "\n  kept:  " << text << "\n  fresh: " << other->second << '\n';
    }
    for (const auto& [path, text] : fresh) {
        if (!kept.contains(path)) out << "only fresh: " << path << " = " << text << '\n';
    }
    return out.str();
}

// A pane in a window of its own, of one size.
struct Hosted {
    QWidget window;
    InspectorPane* pane;

    Hosted(TessaryModel& model, const UUID& file) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new InspectorPane(model, file, {.cards = appInspectorCards()}, &window);
        layout->addWidget(pane);
        window.resize(620, 900);
        window.show();
    }
};

// Another file shown in the same pane looks exactly as a pane made for it,
// whatever the last file left: typed text (committed or not, with its undo),
// the keyboard in a field, the open calendar, the add row's texts, the scroll.
// The cards made once stay the same widgets, those of other kinds hidden.
TEST(InspectorShowFile, AnotherFileShowsAsAFreshPaneInTheSameCards) {
    SavingHarness harness;
    TessaryModel& model = *harness.model;
    const auto add = [&](const std::string& name, const std::function<void(QueuedFileItem&)>& make) {
        QueuedFileItem item = readyFile(harness.folder / name);
        make(item);
        const UUID id = item.id;
        model.appendItems({std::move(item)});
        return id;
    };
    const UUID film = add("Heat (1995).mkv", [](QueuedFileItem& item) {
        item.metadata.item.releaseDate = PartialDate{.year = 1995, .month = 12, .day = 15};
        item.metadata.item.summary = "A thief and a detective.";
        item.metadata.item.genres = {"Crime", "Drama"};
    });
    const UUID episode = add("The Wire S01E02.mkv", [](QueuedFileItem& item) {
        item.metadata.kind = MediaKind::episode();
        item.metadata.item.title = "The Detail";
        item.metadata.collection = CollectionMetadata{.isFilmCollection = false, .title = "The Wire"};
        item.metadata.season = SeasonMetadata{.number = 1, .title = "Season 1"};
        item.metadata.item.episodeNumber = 2;
        item.metadata.item.summary = "Bodies pile up.";
    });
    const UUID extra = add("Heat Trailer.mkv", [](QueuedFileItem& item) {
        item.metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    });
    const UUID unread = add("Broken.mkv", [](QueuedFileItem& item) {
        item.status = QueuedFileStatus::failed;
        item.parsedMKV.reset();
        item.errorTitle = "Couldn't read this file";
        item.errorMessage = "It is not a Matroska file.";
    });

    Hosted kept(model, film);
    InspectorPane& pane = *kept.pane;
    ASSERT_TRUE(testing::windowSettled(kept.window, &model));
    std::map<InspectorCardID, InspectorCard*> made;

    // Film, episode, extra, unread and back again, each left in disarray.
    for (const UUID& next : {episode, extra, unread, extra, episode, film, unread, film}) {
        kept.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&kept.window, ModelTestSupport::hangBoundMs));
        // Leaves typed text behind: a date that does not read (never
        // committed), a field typed into and emptied again (its undo history
        // left), text in the first field shown (focused) and in the add row of
        // the cast. Files without a date or a studio keep showing none.
        const auto typable = [&](const char* name) {
            auto* field = pane.findChild<InspectorLineEdit*>(name);
            return field != nullptr && field->isVisible() && field->isEnabled() ? field : nullptr;
        };
        if (auto* date = typable("releaseDate")) QTest::keyClicks(date, "x");
        if (auto* studio = typable("studio")) {
            QTest::keyClicks(studio, "x");
            QTest::keyClick(studio, Qt::Key_Backspace);
        }
        std::vector<InspectorLineEdit*> fields;
        for (InspectorLineEdit* field : pane.findChildren<InspectorLineEdit*>()) {
            if (field->isVisible() && field->isEnabled()) fields.push_back(field);
        }
        if (!fields.empty()) {
            fields.front()->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(fields.front(), "x1");
            ASSERT_TRUE(pane.isAncestorOf(QApplication::focusWidget()));
        }
        if (auto* cast = dynamic_cast<CastAndCrewCard*>(pane.card(InspectorCardID::castAndCrew));
            cast != nullptr && cast->isVisible()) {
            QTest::keyClicks(&cast->addRow().actorField(), "Al Pacino");
        }
        pane.scrollArea().verticalScrollBar()->setValue(pane.scrollArea().verticalScrollBar()->maximum());
        if (auto* details = pane.card(InspectorCardID::details); details != nullptr && details->isVisible()) {
            pane.session().updateViewState([](InspectorViewState& state) { state.showCalendar = true; });
        }
        for (const auto& [id, card] : made) ASSERT_EQ(pane.card(id), card) << cardName(id);
        for (const InspectorCardID id : pane.shownCards()) made.emplace(id, pane.card(id));

        pane.showFile(next);
        ASSERT_TRUE(testing::windowSettled(kept.window, &model));
        EXPECT_FALSE(pane.isAncestorOf(QApplication::focusWidget())) << "the keyboard leaves with the file";
        Hosted fresh(model, next);
        ASSERT_TRUE(testing::windowSettled(fresh.window, &model));
        // The fresh pane's refreshes may have changed the file; both show it now.
        ASSERT_TRUE(testing::windowSettled(kept.window, &model));

        EXPECT_EQ(pane.fileID(), next);
        EXPECT_EQ(pane.session().viewState(), InspectorViewState{});
        EXPECT_EQ(pane.shownCards(), fresh.pane->shownCards());
        const Shown before = shownBy(pane);
        const Shown after = shownBy(*fresh.pane);
        EXPECT_TRUE(before == after) << differences(before, after);
        for (const auto& [id, card] : made) {
            EXPECT_EQ(pane.card(id), card) << cardName(id) << ": made once";
            const bool shownNow = std::ranges::find(pane.shownCards(), id) != pane.shownCards().end();
            if (card != nullptr) {
                EXPECT_EQ(card->isVisible(), shownNow) << cardName(id);
            }
        }
    }
    for (const InspectorCardID id :
         {InspectorCardID::details, InspectorCardID::seriesAndSeason, InspectorCardID::error}) {
        EXPECT_TRUE(made.contains(id)) << cardName(id) << " was among the cards shown";
    }
}

} // namespace
} // namespace tessary
