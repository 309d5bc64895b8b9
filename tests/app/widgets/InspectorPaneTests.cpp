#include "app/model/SavingTestSupport.hpp"
#include "support/DesignTestSupport.hpp"
#include "support/ResizeCount.hpp"
#include "support/ScriptedDialogs.hpp"
#include "support/Settling.hpp"

#include "widgets/inspector/InspectorBannerCards.hpp"
#include "widgets/inspector/InspectorCardFrame.hpp"
#include "widgets/inspector/InspectorLook.hpp"
#include "widgets/inspector/InspectorPane.hpp"
#include "widgets/inspector/WriteSummaryCard.hpp"
#include "widgets/shell/AppInspectorCards.hpp"

#include "Matroska/MatroskaParser.hpp"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace tessary {
namespace {

using namespace std::chrono_literals;
using ModelTestSupport::waitUntil;
using namespace SavingTestSupport;

// A card that counts the files applied to it.
class CountingCard final : public InspectorCard {
public:
    using InspectorCard::InspectorCard;
    void apply(const QueuedFileItem& item) override {
        ++applied;
        lastTitle = item.metadata.item.title;
    }
    int applied = 0;
    std::optional<std::string> lastTitle;
};

// Rows of wrapped text, as high as they are at any width.
class WrappedRows final : public QWidget {
public:
    WrappedRows() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    [[nodiscard]] QSize sizeHint() const override { return {100, height}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override { return height; }

private:
    static constexpr int height = 300;
};

InspectorCardFactories countingCards() {
    InspectorCardFactories cards;
    for (auto id : {InspectorCardID::header, InspectorCardID::match, InspectorCardID::details,
                    InspectorCardID::castAndCrew, InspectorCardID::whatWillBeWritten}) {
        cards[id] = [](InspectorSession& session, QWidget* parent) { return new CountingCard(session, parent); };
    }
    return cards;
}

// Sheets that record what they were asked and keep the dismissals for the test.
class RecordingSheets final : public InspectorSheets {
public:
    void openMatchSheet(QWidget*, TessaryModel&, const UUID& id, MatchSheetMode mode,
                        std::function<void()> dismissed) override {
        matchSheets.emplace_back(id, mode);
        dismissMatch = std::move(dismissed);
    }
    void openArtworkPicker(QWidget*, TessaryModel&, const UUID&, const std::string& tabID,
                           std::function<void()> dismissed) override {
        pickerTabs.push_back(tabID);
        dismissPicker = std::move(dismissed);
    }
    void openCropSheet(QWidget*, const PendingCropArtwork& pending, std::function<void(const ArtworkAsset&)> apply,
                       std::function<void()> dismissed) override {
        crops.push_back(pending.id);
        applyCrop = std::move(apply);
        dismissCrop = std::move(dismissed);
    }
    std::vector<std::pair<UUID, MatchSheetMode>> matchSheets;
    std::vector<std::string> pickerTabs;
    std::vector<UUID> crops;
    std::function<void()> dismissMatch, dismissPicker, dismissCrop;
    std::function<void(const ArtworkAsset&)> applyCrop;
};

struct InspectorPaneTest : ::testing::Test {
    SavingHarness harness;
    TessaryModel& model = *harness.model;

    UUID add(const std::string& name) {
        QueuedFileItem item = readyFile(harness.folder / name);
        const UUID id = item.id;
        model.appendItems({std::move(item)});
        return id;
    }
    void retitle(const UUID& id, const std::string& title) {
        model.updateMetadata(id, MetadataFieldKey::title, [&](MediaMetadata& m) { m.item.title = title; });
    }
    // A pane of the window's cards for a new file, shown and settled while its
    // preview is held, with its summary card waiting.
    struct HeldPreviewPane {
        std::unique_ptr<InspectorPane> pane;
        WriteSummaryCard* summary = nullptr;
    };
    HeldPreviewPane paneWithPreviewHeld() {
        const UUID id = add("Heat.mkv");
        harness.services->previewGate.close();
        HeldPreviewPane held{std::make_unique<InspectorPane>(model, id, InspectorPaneSetup{.cards = appInspectorCards()})};
        held.pane->resize(700, 500);
        held.pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(held.pane.get(), ModelTestSupport::hangBoundMs));
        EXPECT_TRUE(testing::windowSettled(*held.pane)) << "the preview is held";
        held.summary = dynamic_cast<WriteSummaryCard*>(held.pane->card(InspectorCardID::whatWillBeWritten));
        EXPECT_TRUE(held.summary != nullptr && held.summary->view().waiting);
        return held;
    }
};

TEST(InspectorCardFrame, BandFollowsRoundedCornersAndRowsDrawTheirRules) {
    InspectorCardFrame frame("Film Details", "tag", std::nullopt);
    auto* body = new QLabel("Body");
    body->setMinimumHeight(60);
    frame.contentLayout()->addWidget(body);
    frame.resize(300, 120);
    frame.show();
    EXPECT_EQ(frame.findChild<QLabel*>("cardTitle")->text(), "FILM DETAILS");
    EXPECT_FALSE(frame.findChild<QLabel*>("cardNote")->isVisible()) << "absent note: nothing at the trailing edge";
    frame.setTrailingNote(QString());
    EXPECT_TRUE(frame.findChild<QLabel*>("cardNote")->isVisible()) << "an empty note is still laid out";

    const QImage image = frame.grab().toImage();
    const QColor header = InspectorLook::token("header");
    EXPECT_EQ(image.pixelColor(40, 6), header) << "inside the band";
    EXPECT_NE(image.pixelColor(0, 0), header) << "the rounded corner is not filled by the band";
    EXPECT_EQ(image.pixelColor(40, frame.headerBand()->height() - 1), InspectorLook::token("rowLine"));
    EXPECT_EQ(image.pixelColor(40, 100), InspectorLook::token("window"));

    // Copied from pictures and rectangles, the card looks as its shape filled and stroked would.
    QImage card(image.size(), image.format());
    card.setDevicePixelRatio(image.devicePixelRatio());
    frame.render(&card, QPoint(), QRegion(), QWidget::RenderFlags()); // the frame alone, not its texts
    QImage drawn(image.size(), image.format());
    drawn.fill(InspectorLook::token("window"));
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(drawn.rect()).adjusted(0.5, 0.5, -0.5, -0.5), InspectorCardFrame::radius,
                             InspectorCardFrame::radius);
        QPainterPath band;
        band.addRect(QRectF(0, 0, drawn.width(), frame.headerBand()->height()));
        painter.fillPath(shape.intersected(band), header);
        painter.fillRect(QRectF(1, frame.headerBand()->height() - 1, drawn.width() - 2, 1),
                         InspectorLook::token("rowLine"));
        painter.strokePath(shape, QPen(InspectorLook::token("cardLine"), 1));
    }
    const testing::ImageDifference differs = testing::imageDifference(card, drawn);
    EXPECT_LE(differs.worst, 2) << "at " << differs.at.x() << ',' << differs.at.y();

    InspectorFieldRow top("Summary", true, false);
    InspectorFieldRow last("Genres", false, true);
    EXPECT_EQ(top.label()->contentsMargins().top(), 5);
    EXPECT_EQ(last.label()->contentsMargins().top(), 0);
    EXPECT_EQ(top.label()->width(), InspectorFieldRow::labelWidth);
    top.resize(300, 40);
    last.resize(300, 40);
    EXPECT_EQ(top.grab().toImage().pixelColor(150, 39), InspectorLook::token("rowLine"));
    EXPECT_NE(last.grab().toImage().pixelColor(150, 39), InspectorLook::token("rowLine"));
}

// The header's name takes the width its row leaves beside the badge, wraps onto
// a second line and is cut with an ellipsis after that; its accessible name is
// always the whole name.
TEST_F(InspectorPaneTest, TheHeaderNameWrapsOntoTwoLinesAndIsCutAfterThem) {
    struct Case {
        std::string name;
        int lines;
        bool cut;
    };
    const std::string edition = "Heat (1995) {edition-Director's Cut}";
    const std::vector<Case> cases{
        {edition + ".mkv", 1, false},
        {edition + " - Restored.mkv", 2, false},
        {edition + " - Restored from the Original Camera Negative, with the Theatrical Audio, Commentary by "
                   "the Director and Every Deleted Scene Put Back.mkv",
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UUID id = add(c.name);
        InspectorSession session(model, id);
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        auto* card = new InspectorHeaderCard(session, &holder);
        layout->addWidget(card);
        layout->addStretch();
        card->apply(*session.item());
        holder.resize(460, 300);
        holder.show();
        ASSERT_TRUE(testing::windowSettled(holder));

        const InspectorNameLabel& name = card->fileName();
        const QStringList lines = name.text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(name.text().endsWith(QStringLiteral("\u2026")), c.cut);
        if (!c.cut) {
            EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), c.name);
        }
        EXPECT_EQ(name.accessibleName().toStdString(), c.name);
        // Every line fits the label, which is as high as its lines and ends before the badge.
        for (const QString& line : lines) EXPECT_LE(name.fontMetrics().horizontalAdvance(line), name.width());
        EXPECT_GE(name.height(), c.lines * name.fontMetrics().lineSpacing());
        EXPECT_LT(name.geometry().right(), card->badge().geometry().left());
        EXPECT_LE(card->badge().geometry().right(), card->width());
        // A name that wraps uses the row's width: its first line could not take the next word.
        if (c.lines == 2) {
            EXPECT_GT(name.width(), card->width() - card->badge().width() - 8 - 8 - 30);
        }
    }
}

TEST_F(InspectorPaneTest, CardsAreMadeOnceInOrderAndChangesApplyToTheSameWidgets) {
    const UUID id = add("Heat.mkv");
    InspectorPane pane(model, id, {.cards = countingCards()});
    EXPECT_EQ(pane.shownCards().front(), InspectorCardID::header);
    auto* details = dynamic_cast<CountingCard*>(pane.card(InspectorCardID::details));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(pane.card(InspectorCardID::synopsis), nullptr) << "no factory: its place stays empty";
    EXPECT_EQ(details->objectName(), "detailsCard");
    auto* column = pane.scrollArea().widget()->layout();
    EXPECT_LT(column->indexOf(pane.card(InspectorCardID::header)), column->indexOf(details));
    EXPECT_LT(column->indexOf(details), column->indexOf(pane.card(InspectorCardID::castAndCrew)));

    const int before = details->applied;
    retitle(id, "Heat (Director's Cut)");
    EXPECT_GT(details->applied, before);
    EXPECT_EQ(details->lastTitle, "Heat (Director's Cut)");
    EXPECT_EQ(pane.card(InspectorCardID::details), details) << "the same widget, not a rebuilt one";

    // An extra has no Cast & Crew card: hidden, kept for when it is one again.
    auto* cast = pane.card(InspectorCardID::castAndCrew);
    model.modifyItem(id, [](QueuedFileItem& item) {
        item.metadata.kind = MediaKind::extra(ExtraScope::film, ExtraCategory::trailer);
    });
    EXPECT_TRUE(cast->isHidden());
    model.modifyItem(id, [](QueuedFileItem& item) { item.metadata.kind = MediaKind::film(); });
    EXPECT_FALSE(cast->isHidden());
    EXPECT_EQ(pane.card(InspectorCardID::castAndCrew), cast);
}

// Made over turns, the cards come one a turn, however cheap, top first, and end
// as a pane made at once has them: in order, shown, with the file applied.
TEST_F(InspectorPaneTest, CardsMadeOverTurnsEndAsCardsMadeAtOnce) {
    const UUID id = add("Heat.mkv");
    // A card made before the event loop ran what the last one posted (its
    // layout and paint, and here a call of the test's) shared that one's turn;
    // one already shown then was laid out and painted in the turn that made it.
    int sharedTurns = 0;
    int shownAsMade = 0;
    int madeCards = 0;
    auto turned = std::make_shared<bool>(true);
    InspectorCardFactories cards = countingCards();
    for (auto& [card, factory] : cards) {
        factory = [made = factory, turned, &sharedTurns, &shownAsMade, &madeCards](InspectorSession& session,
                                                                                    QWidget* parent) {
            ++madeCards;
            if (!*turned) ++sharedTurns;
            *turned = false;
            const QPointer<InspectorCard> widget = made(session, parent);
            QMetaObject::invokeMethod(
                qApp,
                [turned, widget, &shownAsMade] {
                    *turned = true;
                    if (widget && widget->isVisible()) ++shownAsMade;
                },
                Qt::QueuedConnection);
            return widget.data();
        };
    }
    InspectorPane pane(model, id, {.cards = cards, .cardsOverTurns = true});
    pane.resize(600, 900);
    pane.show();
    const auto& shown = pane.shownCards();
    const InspectorCardID last = *std::find_if(shown.rbegin(), shown.rend(), [&](InspectorCardID card) {
        return cards.contains(card);
    });
    ASSERT_NE(pane.card(pane.shownCards().front()), nullptr) << "the top card at once";
    EXPECT_EQ(pane.card(last), nullptr) << "the rest on later turns";
    retitle(id, "Heat (Director's Cut)");
    EXPECT_EQ(pane.card(last), nullptr) << "a change in between makes none";

    ASSERT_TRUE(waitUntil([&] { return pane.cardsComplete(); }));
    EXPECT_EQ(sharedTurns, 0) << "one card a turn";
    EXPECT_EQ(shownAsMade, 1) << "the top card alone shown in the turn that made it";
    ASSERT_NE(pane.card(last), nullptr);
    auto* column = pane.scrollArea().widget()->layout();
    int previous = -1;
    for (const InspectorCardID card : pane.shownCards()) {
        auto* widget = dynamic_cast<CountingCard*>(pane.card(card));
        if (widget == nullptr) continue; // no factory
        EXPECT_GT(column->indexOf(widget), previous) << cardName(card);
        previous = column->indexOf(widget);
        EXPECT_TRUE(widget->isVisible()) << cardName(card);
        EXPECT_EQ(widget->lastTitle, "Heat (Director's Cut)") << cardName(card);
    }

    // A save's banner is made ahead on a later turn, hidden, and the change
    // that calls for it shows it in its own turn without making a card.
    cards[InspectorCardID::writing] = cards[InspectorCardID::header];
    InspectorPane writing(model, id, {.cards = cards, .cardsOverTurns = true});
    writing.resize(600, 900);
    writing.show();
    ASSERT_TRUE(waitUntil([&] { return writing.cardsComplete(); }));
    InspectorCard* banner = writing.card(InspectorCardID::writing);
    ASSERT_NE(banner, nullptr) << "made before the save";
    EXPECT_FALSE(banner->isVisible());
    const int madeBefore = madeCards;
    model.modifyItem(id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::writing; });
    EXPECT_TRUE(banner->isVisible()) << "shown in the turn of the change";
    EXPECT_EQ(madeCards, madeBefore) << "the turn of the change makes no card";

    // During a save the change applies on a later turn than the list's, and the
    // banner it shows or hides comes or goes on the turn after that.
    model.setWritingBatch(true);
    auto* counted = dynamic_cast<CountingCard*>(writing.card(InspectorCardID::header));
    ASSERT_NE(counted, nullptr);
    const int appliedBefore = counted->applied;
    int turn = 0;
    std::optional<int> appliedAt;
    std::optional<int> hiddenAt;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        ++turn;
        if (!appliedAt && counted->applied > appliedBefore) appliedAt = turn;
        if (!hiddenAt && !banner->isVisible()) hiddenAt = turn;
    });
    turns.start();
    model.modifyItem(id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::ready; });
    EXPECT_TRUE(banner->isVisible());
    ASSERT_TRUE(waitUntil([&] { return hiddenAt.has_value() && !writing.refreshPending(); }));
    ASSERT_TRUE(appliedAt.has_value());
    EXPECT_LT(*appliedAt, *hiddenAt) << "applied on one turn, hidden on a later one";
    model.setWritingBatch(false);
}

// Another file shown applies at once only the cards in view; those below the
// fold stay hidden, with the last file's state, until later turns apply them.
TEST_F(InspectorPaneTest, AnotherFileAppliesTheCardsBelowTheFoldOnLaterTurns) {
    const UUID heat = add("Heat.mkv");
    const UUID ronin = add("Ronin.mkv");
    retitle(heat, "Heat");
    retitle(ronin, "Ronin");
    // Each card's rows are 300 high at any width, and the card could be squeezed
    // to 100, as the real cards' rows of wrapped text can.
    InspectorCardFactories tall = countingCards();
    for (auto& [card, factory] : tall) {
        factory = [made = factory](InspectorSession& session, QWidget* parent) {
            InspectorCard* widget = made(session, parent);
            (new QVBoxLayout(widget))->addWidget(new WrappedRows);
            widget->setMinimumHeight(100);
            return widget;
        };
    }
    InspectorPane pane(model, heat, {.cards = tall, .cardsOverTurns = true});
    pane.resize(600, 500);
    pane.show();
    ASSERT_TRUE(waitUntil([&] { return pane.cardsComplete() && !pane.refreshPending(); }));
    auto* top = dynamic_cast<CountingCard*>(pane.card(InspectorCardID::header));
    auto* bottom = dynamic_cast<CountingCard*>(pane.card(InspectorCardID::whatWillBeWritten));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    ASSERT_TRUE(bottom->isVisible());

    ResizeCount topResized(*top);
    pane.showFile(ronin);
    EXPECT_EQ(top->lastTitle, "Ronin") << "the card in view at once";
    EXPECT_EQ(bottom->lastTitle, "Heat") << "the card below the fold on a later turn";
    EXPECT_FALSE(bottom->isVisible()) << "hidden until applied";
    EXPECT_FALSE(pane.cardsComplete());
    retitle(ronin, "Ronin (Director's Cut)");
    EXPECT_EQ(bottom->lastTitle, "Heat") << "a change in between leaves a waiting card alone";

    ASSERT_TRUE(waitUntil([&] { return pane.cardsComplete(); }));
    for (const InspectorCardID id : pane.shownCards()) {
        auto* widget = dynamic_cast<CountingCard*>(pane.card(id));
        if (widget == nullptr) continue;
        EXPECT_TRUE(widget->isVisible()) << cardName(id);
        EXPECT_EQ(widget->lastTitle, "Ronin (Director's Cut)") << cardName(id);
    }
    EXPECT_EQ(topResized.count, 0) << "the cards shown below the fold squeezed the card in view and restored it, "
                                      "repainting it each time";
}

// A save's progress through other files shows nowhere in the pane: its cards
// apply only what may reach its own file.
TEST_F(InspectorPaneTest, OtherFilesAndTheBatchProgressLeaveTheCardsAlone) {
    const UUID id = add("Heat.mkv");
    const UUID other = add("Ronin.mkv");
    // No preview lands (and applies) while the test turns the event loop.
    harness.services->previewGate.close();
    InspectorPane pane(model, id, {.cards = countingCards()});
    auto* details = dynamic_cast<CountingCard*>(pane.card(InspectorCardID::details));
    ASSERT_NE(details, nullptr);

    const int before = details->applied;
    model.modifyItem(other, [](QueuedFileItem& item) { item.status = QueuedFileStatus::writing; });
    model.modifyItem(other, [](QueuedFileItem& item) { item.writeProgress = 0.5; });
    model.setBatchProgress(0.25);
    EXPECT_EQ(details->applied, before);

    model.setWritingBatch(true);
    EXPECT_EQ(details->applied, before + 1) << "whether a batch writes shows in the pane";
    model.setBatchProgress(0.5);
    EXPECT_EQ(details->applied, before + 1);
    // During a save the file's own change applies on a later turn, not in the
    // list's: once, and before the window counts as settled.
    retitle(id, "Heat (1995)");
    EXPECT_EQ(details->applied, before + 1);
    EXPECT_TRUE(pane.refreshPending());
    ASSERT_TRUE(waitUntil([&] { return !pane.refreshPending(); }));
    EXPECT_EQ(details->applied, before + 2);
    EXPECT_EQ(details->lastTitle, "Heat (1995)");
    // A change of several files at once may reach this one.
    model.setItems(model.items());
    ASSERT_TRUE(waitUntil([&] { return !pane.refreshPending(); }));
    EXPECT_EQ(details->applied, before + 3);
    model.setWritingBatch(false);
    EXPECT_EQ(details->applied, before + 4);
    harness.services->previewGate.open();
}

TEST_F(InspectorPaneTest, SheetsOpenFromTheViewStateAndDismissalClearsIt) {
    const UUID id = add("Heat.mkv");
    auto sheets = std::make_shared<RecordingSheets>();
    InspectorPane pane(model, id, {.cards = {}, .sheets = sheets});

    pane.session().openMatchSheet(MatchSheetMode::tv);
    ASSERT_EQ(sheets->matchSheets.size(), 1U);
    EXPECT_EQ(sheets->matchSheets[0], std::pair(id, MatchSheetMode::tv));
    sheets->dismissMatch();
    EXPECT_FALSE(pane.session().viewState().chooseMatchMode);

    pane.session().openArtworkPicker("fanart");
    EXPECT_EQ(sheets->pickerTabs, std::vector<std::string>{"fanart"});
    sheets->dismissPicker();
    EXPECT_FALSE(pane.session().viewState().artworkPickerTabID);

    // The crop lands in the pending scope's slot of the shown file, and only there.
    PendingCropArtwork pending{.slot = ArtworkSlotKind::fanart,
                               .slotTitle = "Background",
                               .shape = ArtworkShape::widescreen16x9,
                               .scope = ArtworkPickerTargetScope::item(ArtworkSlotKind::fanart)};
    pane.session().requestCrop(pending);
    ASSERT_EQ(sheets->crops, std::vector<UUID>{pending.id});
    const ArtworkAsset cropped{.data = {1, 2, 3}, .mimeType = "image/png", .width = 16, .height = 9};
    sheets->applyCrop(cropped);
    sheets->dismissCrop();
    EXPECT_FALSE(pane.session().viewState().pendingCrop);
    const QueuedFileItem& item = harness.item(id);
    ASSERT_TRUE(item.metadata.artwork.fanart);
    EXPECT_EQ(item.metadata.artwork.fanart->data, cropped.data);
    EXPECT_FALSE(item.metadata.artwork.poster);

    pane.session().requestCrop(pending);
    EXPECT_EQ(sheets->crops.size(), 2U) << "asked again after it closed: a new sheet";

}

TEST_F(InspectorPaneTest, FirstPreviewAtOnceThenOneBuildAfterABurstOfEdits) {
    const UUID id = add("Heat.mkv");
    constexpr auto pause = 250ms;
    InspectorPane pane(model, id, {.cards = {}, .previewDelay = pause});
    ASSERT_TRUE(waitUntil([&] { return model.previews().contains(id) && !pane.refreshPending(); }));
    EXPECT_EQ(harness.services->previewCount(), 1U);

    // Edits apart in time, with no turn of the event loop between them, so
    // that no pause can end before the next edit however slow the machine:
    // each edit's pause starts again, and only the last one's ends in a build.
    auto lastEdit = std::chrono::steady_clock::now();
    for (int edit = 1; edit <= 3; ++edit) {
        if (edit > 1) std::this_thread::sleep_for(pause / 2);
        retitle(id, "Heat " + std::to_string(edit));
        lastEdit = std::chrono::steady_clock::now();
    }
    ASSERT_TRUE(waitUntil([&] { return harness.services->previewCount() == 2U; }));
    EXPECT_GE(std::chrono::steady_clock::now() - lastEdit, pause - 10ms);
    // The earlier pauses ended before the last one; its build is the last.
    ASSERT_TRUE(waitUntil([&] { return !pane.refreshPending(); }));
    ASSERT_TRUE(ModelTestSupport::settled(model));
    EXPECT_EQ(harness.services->previewCount(), 2U) << "one build for the three edits";
    EXPECT_EQ(harness.services->previewInputs.back().metadata.item.title, "Heat 3");
}

TEST_F(InspectorPaneTest, TheSummaryWaitsForItsPreviewAndCollapsesToItsHeader) {
    const UUID id = add("Heat.mkv");
    harness.services->previewGate.close();
    InspectorPane pane(model, id, {.cards = appInspectorCards()});
    pane.show();
    auto* summary = dynamic_cast<WriteSummaryCard*>(pane.card(InspectorCardID::whatWillBeWritten));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->view().waiting);
    EXPECT_FALSE(summary->chip().isVisible());
    EXPECT_FALSE(summary->toggle().isVisible());
    EXPECT_FALSE(summary->body().isVisible());
    EXPECT_EQ(pane.shownCards().back(), InspectorCardID::whatWillBeWritten);

    harness.services->previewGate.open();
    ASSERT_TRUE(waitUntil([&] { return !summary->view().waiting; }));
    EXPECT_TRUE(summary->chip().isVisible());
    EXPECT_TRUE(summary->body().isVisible());
    summary->toggle().click();
    EXPECT_FALSE(pane.session().viewState().showWhatWillBeWritten);
    EXPECT_FALSE(summary->body().isVisible());
    EXPECT_TRUE(summary->chip().isVisible()) << "collapsed, the header keeps its chip";
    EXPECT_EQ(summary->toggle().toolTip(), "Expand summary");
    summary->toggle().click();
    EXPECT_TRUE(summary->body().isVisible());
    EXPECT_EQ(summary->toggle().toolTip(), "Collapse summary");
}

// What the watched widgets were asked to paint, and whether they were resized.
class PaintedAreas final : public QObject {
public:
    void watch(QWidget& widget) { widget.installEventFilter(this); }
    [[nodiscard]] QRegion of(const QObject* widget) const { return areas_.value(widget); }
    [[nodiscard]] bool resized(const QObject* widget) const { return resized_.contains(widget); }
    void clear() { areas_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) areas_[watched] += static_cast<QPaintEvent*>(event)->region();
        if (event->type() == QEvent::Resize) resized_.insert(watched);
        return false;
    }

private:
    QHash<const QObject*, QRegion> areas_;
    QSet<const QObject*> resized_;
};

// The cards paint their whole rectangles, corners in the window colour, and the
// column places those that go up top first, so a banner that changes height
// above them moves the cards below as they were painted: none is painted again
// but for the rows it moved onto where the card above it was, and the pane
// shows what painting it afresh shows, in either appearance.
TEST_F(InspectorPaneTest, CardsBelowAChangedBannerMoveWithoutBeingPaintedAgain) {
    testing::ForcedAppearance light(design::Appearance::light);
    const UUID id = add("Heat.mkv");
    InspectorPane pane(model, id, {.cards = appInspectorCards()});
    pane.resize(700, 1000);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane, ModelTestSupport::hangBoundMs));
    model.modifyItem(id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::writing; });
    ASSERT_TRUE(testing::windowSettled(pane, &model));
    const auto shown = [&] { return pane.screen()->grabWindow(pane.winId()).toImage(); };
    const auto afresh = [&] {
        pane.repaint();
        return shown();
    };
    const auto placeOf = [&](const QWidget& widget) { return QRect(widget.mapTo(&pane, QPoint(0, 0)), widget.size()); };

    PaintedAreas painted;
    for (InspectorCard* card : pane.findChildren<InspectorCard*>()) painted.watch(*card);
    // The cards wholly in view below the banner, where they were.
    std::vector<std::pair<InspectorCardID, QRect>> below;
    const QRect view = placeOf(*pane.scrollArea().viewport());
    for (const InspectorCardID card : pane.shownCards()) {
        const InspectorCard* widget = pane.card(card);
        if (card > InspectorCardID::error && widget != nullptr && view.contains(placeOf(*widget))) {
            below.emplace_back(card, placeOf(*widget));
        }
    }
    ASSERT_GE(below.size(), 3U);
    model.modifyItem(id, [](QueuedFileItem& item) { item.status = QueuedFileStatus::finished; });
    InspectorCard* finished = pane.card(InspectorCardID::finished);
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !painted.of(finished).isEmpty(); }));
    ASSERT_TRUE(testing::windowSettled(pane, &model));

    EXPECT_EQ(painted.of(finished), QRegion(finished->rect()));
    const int moved = placeOf(*pane.card(below.front().first)).top() - below.front().second.top();
    EXPECT_LT(moved, 0) << "the finished banner is the lower one";
    const int spacing = pane.scrollArea().widget()->layout()->spacing();
    for (const auto& [card, place] : below) {
        const InspectorCard* widget = pane.card(card);
        EXPECT_EQ(placeOf(*widget), place.translated(0, moved)) << cardName(card) << " moved, not resized";
        const QRegion overlap(0, 0, widget->width(), std::max(0, -moved - spacing));
        EXPECT_TRUE((painted.of(widget) - overlap).isEmpty())
            << cardName(card) << " painted again: " << painted.of(widget).boundingRect().height() << " rows";
    }
    const QImage swapped = shown();
    EXPECT_EQ(swapped, afresh()) << "the moved cards as painted afresh";

    // A card's corner, the gap above it and a card grabbed alone show the window colour.
    const QRect card = placeOf(*pane.card(below.front().first));
    const auto around = [&](const QImage& image) {
        return std::pair{image.pixelColor(card.topLeft()),
                         image.pixelColor(card.left() + 40, card.top() - spacing / 2)};
    };
    const auto window = [] { return std::pair{InspectorLook::token("window"), InspectorLook::token("window")}; };
    EXPECT_EQ(around(swapped), window());
    EXPECT_EQ(pane.card(below.front().first)->grab().toImage().pixelColor(0, 0), InspectorLook::token("window"));

    painted.clear();
    testing::ForcedAppearance dark(design::Appearance::dark);
    ASSERT_TRUE(waitUntil([&] { return !painted.of(finished).isEmpty(); }));
    const QImage darkShown = shown();
    EXPECT_EQ(around(darkShown), window()) << "the gaps and corners follow the appearance";
    EXPECT_EQ(darkShown, afresh());
}

// A card below the fold that grows (the summary as its preview comes) leaves
// the cards in view as they were: none is squeezed into the column's old height
// for a turn and sized back, which would paint the whole pane twice.
TEST_F(InspectorPaneTest, ACardGrowingBelowTheFoldLeavesTheCardsInViewAlone) {
    const HeldPreviewPane held = paneWithPreviewHeld();
    ASSERT_NE(held.summary, nullptr);
    InspectorPane& pane = *held.pane;
    WriteSummaryCard* summary = held.summary;

    PaintedAreas painted;
    const QRect view(QPoint(0, 0), pane.scrollArea().viewport()->size());
    std::vector<InspectorCard*> inView;
    for (InspectorCard* card : pane.findChildren<InspectorCard*>()) {
        painted.watch(*card);
        if (card->isVisible() && view.intersects(QRect(card->mapTo(pane.scrollArea().viewport(), QPoint(0, 0)),
                                                       card->size()))) {
            inView.push_back(card);
        }
    }
    ASSERT_GE(inView.size(), 2U);
    ASSERT_FALSE(view.intersects(QRect(summary->mapTo(pane.scrollArea().viewport(), QPoint(0, 0)), summary->size())))
        << "the summary starts below the fold";
    const int columnBefore = pane.scrollArea().widget()->height();

    harness.services->previewGate.open();
    ASSERT_TRUE(waitUntil([&] { return !summary->view().waiting; }));
    ASSERT_TRUE(testing::windowSettled(pane, &model));
    ASSERT_GT(pane.scrollArea().widget()->height(), columnBefore) << "the summary grew the column";
    for (const InspectorCard* card : inView) {
        EXPECT_FALSE(painted.resized(card)) << card->objectName().toStdString() << " resized";
        EXPECT_TRUE(painted.of(card).isEmpty()) << card->objectName().toStdString() << " painted again";
    }
}

// The scroll bar that comes as the cards outgrow the view takes room kept for
// it: the cards above the one that grew are neither narrowed nor painted again.
TEST_F(InspectorPaneTest, TheScrollBarComingLeavesTheCardsInViewAlone) {
    const HeldPreviewPane held = paneWithPreviewHeld();
    ASSERT_NE(held.summary, nullptr);
    InspectorPane& pane = *held.pane;
    WriteSummaryCard* summary = held.summary;
    const QScrollBar* bar = pane.scrollArea().verticalScrollBar();
    // Just tall enough for every card while the summary waits.
    const int chrome = pane.height() - pane.scrollArea().viewport()->height();
    pane.resize(700, pane.scrollArea().widget()->height() + chrome + 2);
    ASSERT_TRUE(testing::windowSettled(pane));
    ASSERT_FALSE(bar->isVisible()) << "every card fits";

    PaintedAreas painted;
    std::vector<InspectorCard*> above;
    for (InspectorCard* card : pane.findChildren<InspectorCard*>()) {
        painted.watch(*card);
        if (card->isVisible() && card->y() < summary->y()) above.push_back(card);
    }
    ASSERT_GE(above.size(), 2U);

    harness.services->previewGate.open();
    ASSERT_TRUE(waitUntil([&] { return !summary->view().waiting; }));
    ASSERT_TRUE(testing::windowSettled(pane, &model));
    ASSERT_TRUE(bar->isVisible()) << "the summary grew past the view";
    for (const InspectorCard* card : above) {
        EXPECT_FALSE(painted.resized(card)) << card->objectName().toStdString() << " resized";
        EXPECT_TRUE(painted.of(card).isEmpty()) << card->objectName().toStdString() << " painted again";
    }
}

// Skip timings are asked for when the pane comes up and whenever the file's
// question changes; a pane that goes away drops only its wait.
TEST(InspectorSkipRefresh, AsksOncePerQuestionAndAGonePaneLeavesTheLookupRunning) {
    const std::string heatKey = "tt0113277|-1|-1|2";
    auto lookups = std::make_shared<HeldSkipLookups>(
        SkipLookupOutcome{.state = SkipLookupState::done(), .queryKey = heatKey, .segments = {}});
    SavingHarness harness([&](TessaryModelSetup& setup) { setup.skipLookupRunner = lookups; });
    TessaryModel& model = *harness.model;
    model.settings().setLookUpSkipMarkers(true);
    QueuedFileItem file = readyFile(harness.folder / "Heat.mkv",
                                    MatroskaParser::parse(TestData::path("chapters-none.mkv"), ClusterScan::everyCluster));
    file.metadata.externalIDs.imdb = "tt0113277";
    const UUID id = file.id;
    model.appendItems({std::move(file)});
    ASSERT_EQ(model.skipLookupKey(harness.item(id)), heatKey);

    lookups->gate.close();
    auto pane = std::make_unique<InspectorPane>(model, id, InspectorPaneSetup{.cards = {}});
    ASSERT_TRUE(waitUntil([&] { return lookups->gate.entered() == 1; }));
    model.updateMetadata(id, MetadataFieldKey::title, [](MediaMetadata& m) { m.item.title = "Heat (1995)"; });
    pane.reset();
    lookups->gate.open();
    ASSERT_TRUE(waitUntil([&] { return harness.item(id).skipLookup == SkipLookupState::done(); }));
    EXPECT_EQ(lookups->gate.entered(), 1) << "an edit that keeps the question asks nothing";

    pane = std::make_unique<InspectorPane>(model, id, InspectorPaneSetup{.cards = {}});
    ASSERT_TRUE(waitUntil([&] { return !pane->refreshPending(); }));
    ASSERT_TRUE(ModelTestSupport::settled(model));
    EXPECT_EQ(lookups->gate.entered(), 1) << "the answer is held for the same question";
    model.updateMetadata(id, MetadataFieldKey::externalIDs, [](MediaMetadata& m) { m.externalIDs.imdb = "tt0000001"; });
    ASSERT_TRUE(waitUntil([&] { return lookups->gate.entered() == 2; }));
    model.settings().setLookUpSkipMarkers(false);
    ASSERT_EQ(model.skipLookupKey(harness.item(id)), "off");
    ASSERT_TRUE(ModelTestSupport::settled(model));
    EXPECT_EQ(lookups->gate.entered(), 2);
}

} // namespace
} // namespace tessary
