/*
 * Puts together the settings window: a bar of tab buttons above a scrolling column that holds one
 * page per tab. The model holds the selected tab: a click only writes it there, and
 * applySelectedTab reads it back on settingsChanged to update buttons and pages together. The Plex
 * page starts empty and is filled from outside through setPlexTab. The window also opens the key
 * guide when the sources page asks for it, and has the model refresh its cache size each time it
 * is newly shown.
 */
#include "widgets/settings/SettingsWindow.hpp"

#include "presenters/settings/SettingsFrame.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/FocusSuccessor.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/settings/KeyGuideSheet.hpp"
#include "widgets/settings/SourcesTab.hpp"
#include "widgets/settings/WritingTab.hpp"

#include "model/TessaryModel.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary::settings {

namespace {

constexpr double tabSymbolSize = 12;
constexpr double tabTitleSize = 12.5;
constexpr double tabGap = 6;
constexpr double tabHorizontalPadding = 14;
constexpr double tabVerticalPadding = 6;
constexpr double tabRadius = 7;

QFont tabFont(bool selected) {
    return design::font(tabTitleSize, selected ? design::FontWeight::semibold : design::FontWeight::regular);
}

// The bar behind the tab buttons: chrome with a rowLine along its bottom.
class TabBar final : public QWidget {
public:
    explicit TabBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), T::chrome());
        painter.fillRect(QRect(0, height() - 1, width(), 1), T::rowLine());
    }
};

// The scrolling column draws nothing of its own, so the window's subtle shows.
class Column final : public QWidget {
public:
    explicit Column(QWidget* parent) : QWidget(parent) {}
};

} // namespace

// --- SettingsTabButton

SettingsTabButton::SettingsTabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
    // The tab's enum value is used as an index, so tabButtons must list its states in the order of
    // the enum. Only the symbol and title are taken here; selection comes later through
    // setSelected.
    const TabButtonState state = tabButtons(tab).at(static_cast<std::size_t>(tab));
    symbol_ = QString::fromStdString(state.symbol);
    setText(QString::fromStdString(state.title));
    setAccessibleName(text());
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsTabButton::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    setChecked(selected);
    updateGeometry();
    update();
}

QSize SettingsTabButton::sizeHint() const {
    const QFontMetricsF metrics(tabFont(selected_));
    // As wide as the semibold title, so selecting a tab never moves the others.
    const double titleWidth = QFontMetricsF(tabFont(true)).horizontalAdvance(text());
    // Fixed parts add up to 28 + 12 + 6 = 46 px, so a title 50.3 px wide gives 96.3, rounded up to
    // 97 so that the text is not clipped.
    const double width = 2 * tabHorizontalPadding + tabSymbolSize + tabGap + titleWidth;
    const double height = 2 * tabVerticalPadding + std::max(metrics.height(), tabSymbolSize);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize SettingsTabButton::minimumSizeHint() const { return sizeHint(); }

void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    if (selected_) {
        design::paintCard(painter, shape, tabRadius, design::Token::line, design::Token::controlBg);
    }
    const design::Token ink = selected_ ? design::Token::text : design::Token::text2;
    const double y = shape.center().y();
    design::drawSymbol(painter, QRectF(tabHorizontalPadding, y - tabSymbolSize / 2, tabSymbolSize, tabSymbolSize),
                       symbol_, ink, tabSymbolSize);
    painter.setFont(tabFont(selected_));
    painter.setPen(design::colour(ink));
    const double x = tabHorizontalPadding + tabSymbolSize + tabGap;
    painter.drawText(QRectF(x, 0, shape.width() - x, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        design::paintFocusRing(painter, shape, tabRadius);
    }
}

void SettingsTabButton::keyPressEvent(QKeyEvent* event) {
    if (design::isActivationKey(event)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- SettingsWindow

SettingsWindowHeights settingsWindowHeights(const QRect& available) {
    constexpr int preferred = 740;
    // The window manager's title bar is not known before the window is mapped;
    // this is a generous one.
    constexpr int titleBar = 40;
    // Enough for the tab bar and a card's first lines; the rest scrolls.
    constexpr int smallest = 420;
    if (available.isEmpty()) return {.minimum = smallest, .initial = preferred};
    const int room = std::max(available.height() - titleBar, 0);
    const int initial = std::clamp(room, std::min(smallest, preferred), preferred);
    return {.minimum = std::min(smallest, initial), .initial = initial};
}

SettingsWindow::SettingsWindow(TessaryModel& model, DesktopServices& desktop, SettingsWindowSetup setup,
                               QWidget* parent)
    : QWidget(parent), model_(model), desktop_(desktop), setup_(std::move(setup)) {
    setWindowTitle(QStringLiteral("Settings"));
    design::announceAsWindow(this);
    design::closeWithWindowKeys(this);
    setFixedWidth(580);
    // With no primary screen an empty rectangle is passed on, which selects the fallback heights.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const SettingsWindowHeights heights =
        settingsWindowHeights(screen != nullptr ? screen->availableGeometry() : QRect());
    setMinimumHeight(heights.minimum);
    resize(580, heights.initial);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new TabBar(this);
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    auto* barRow = new QHBoxLayout(bar);
    // The extra pixel at the bottom makes room for the line that TabBar paints along its lower
    // edge.
    barRow->setContentsMargins(18, 10, 18, 10 + 1);
    barRow->setSpacing(6);
    auto* tabs = new design::ChoiceGroup(bar, design::ChoiceKind::tab, QStringLiteral("Settings sections"));
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        auto* button = new SettingsTabButton(tab, bar);
        button->setObjectName(QStringLiteral("settingsTab") + button->text());
        // The button's look is not touched here; it changes when the model reports back and
        // applySelectedTab runs, so a tab chosen elsewhere takes the same path.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { model_.setSettingsSelectedTab(tab); });
        barRow->addWidget(button);
        tabs->addOption(button);
        buttons_[tab] = button;
    }
    barRow->addStretch();
    root->addWidget(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: focus moving through the page scrolls it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* column = new Column(scroll_);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(18, 18, 18, 18);
    columnLayout->setSpacing(0);

    writing_ = new WritingTab(model_, column);
    // Reads the member setup_, because the constructor's parameter has already been moved from.
    sources_ = new SourcesTab(model_, desktop_, setup_.updates, column);
    connect(sources_, &SourcesTab::keyGuideRequested, this, &SettingsWindow::openKeyGuide);
    auto* plexPage = new QWidget(column);
    plexColumn_ = new QVBoxLayout(plexPage);
    plexColumn_->setContentsMargins(0, 0, 0, 0);
    plexColumn_->setSpacing(14);
    // Every tab needs an entry: the loop below and applySelectedTab look pages up with at(), which
    // throws for a missing key.
    pages_ = {{SettingsTab::writing, writing_}, {SettingsTab::sources, sources_}, {SettingsTab::plex, plexPage}};
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        QWidget* page = pages_.at(tab);
        // fromUtf8 reads up to a terminating null here, so rawValue has to supply null-terminated
        // text.
        page->setObjectName(QStringLiteral("settingsPage") + QString::fromUtf8(rawValue(tab).data()));
        page->hide();
        columnLayout->addWidget(page);
    }
    // Takes up the spare height, so a short page stays at the top.
    columnLayout->addStretch(1);
    scroll_->setWidget(column);
    root->addWidget(scroll_, 1);

    // This comes last because applySelectedTab needs both maps filled. The direct call shows the
    // first page, since the loop above hid them all and no signal has arrived yet.
    connect(&model_, &TessaryModel::settingsChanged, this, &SettingsWindow::applySelectedTab);
    applySelectedTab();
}

SettingsWindow::~SettingsWindow() = default;

// The window takes ownership of the content and deletes what was there before, so callers must not
// use the earlier widget afterwards. The early return matters: without it, passing the current
// widget again would delete it and then add the dangling pointer to the layout. Null empties the
// page.
void SettingsWindow::setPlexTab(QWidget* content) {
    if (content == plexContent_) {
        return;
    }
    delete plexContent_;
    plexContent_ = content;
    if (content != nullptr) {
        plexColumn_->addWidget(content);
    }
}

QWidget* SettingsWindow::page(SettingsTab tab) const { return pages_.at(tab); }

SettingsTabButton* SettingsWindow::tabButton(SettingsTab tab) const { return buttons_.at(tab); }

// Runs on every settingsChanged, not just a change of tab, so it must be harmless to repeat;
// setSelected returns early for an unchanged button.
void SettingsWindow::applySelectedTab() {
    const SettingsTab selected = model_.settingsSelectedTab();
    for (const TabButtonState& state : tabButtons(selected)) {
        buttons_.at(state.tab)->setSelected(state.selected);
        design::setShown(pages_.at(state.tab), state.selected);
    }
}

void SettingsWindow::openKeyGuide() {
    // A second request while the guide is open brings the existing sheet forward, so there is one
    // guide at a time and a half-typed key is not lost.
    if (keyGuide_) {
        keyGuide_->raise();
        keyGuide_->activateWindow();
        return;
    }
    // Made afresh for each showing, so every showing starts with an empty field.
    keyGuide_ = new KeyGuideSheet(model_, desktop_, this);
    // Closing deletes the sheet, which resets the guarded pointer to null, so the next request
    // builds a new one.
    keyGuide_->setAttribute(Qt::WA_DeleteOnClose);
    keyGuide_->open();
}

KeyGuideSheet* SettingsWindow::keyGuide() const { return keyGuide_.data(); }

bool SettingsWindow::focusNextPrevChild(bool next) {
    // The successor is tried first; Qt's usual Tab order applies only when that call returns
    // false.
    return design::handFocusToSuccessor(this) || QWidget::focusNextPrevChild(next);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Un-minimising is the system's show, not a new showing of the window.
    if (!event->spontaneous()) {
        model_.refreshCacheSize();
    }
}

void SettingsWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), T::subtle());
}

} // namespace tessary::settings
