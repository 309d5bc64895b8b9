// The design system's scenes: every control in each of its states.
#include "Screenshots.hpp"

#include "widgets/design/CardFrame.hpp"
#include "widgets/design/DSButton.hpp"
#include "widgets/design/DSToolbarAction.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/SmallControls.hpp"
#include "widgets/design/Symbols.hpp"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tessary::design {
namespace {

// A symbol drawn with a token, for the gallery's symbol row.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, Ink ink, QWidget* parent) : QWidget(parent), name_(std::move(name)), ink_(ink) {
        // A plain widget has no size hint, so without a fixed size the row's layout could squeeze
        // it to nothing. The 22 leaves 4 more than the 18 passed to drawSymbol.
        setFixedSize(22, 22);
        setToolTip(name_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawSymbol(painter, QRectF(rect()), name_, ink_, 18);
    }

private:
    QString name_;
    Ink ink_;
};

// A button that always shows its focus ring, for the picture.
class FocusedButton final : public DSButton {
public:
    using DSButton::DSButton;

protected:
    // The ring is painted after the button, so it lies on top. It doesn't ask for real focus,
    // which one widget at a time can hold, while the gallery shows a focused button for four kinds
    // at once.
    void paintEvent(QPaintEvent* event) override {
        DSButton::paintEvent(event);
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), buttonCornerRadius);
    }
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font(11));
    return label;
}

// Reads the names from the resource folder, so a symbol added there joins the gallery without a
// change here. A folder with no SVG files gives an empty list and so an empty row.
QStringList allSymbols() {
    QStringList names;
    for (const QString& entry : QDir(QStringLiteral(":/symbols")).entryList({QStringLiteral("*.svg")})) {
        // Cuts the four characters of ".svg", so "tune.svg" becomes "tune", the form in which the
        // symbol functions take a name.
        names << entry.chopped(4);
    }
    return names;
}

// A gallery's page: its own background, a column of sections, and the focus waiting
// on the page, so that only a control meant to show focus shows a ring.
std::unique_ptr<QWidget> galleryPage() {
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    // Click focus keeps the page out of the Tab order while still letting it hold the focus.
    page->setFocusPolicy(Qt::ClickFocus);
    page->setFocus();
    // Passing the page installs the layout on it, which is how the scenes get it back through
    // page->layout().
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    return page;
}

} // namespace
} // namespace tessary::design

// Stacks the sections in one column from top to bottom. The states are set by calls or by a
// subclass and never by input, so the picture comes out the same without a mouse or keyboard.
TESSARY_SCREENSHOT_SCENE(controlsGallery, "controls-gallery") {
    using namespace tessary::design;
    auto page = galleryPage();
    // The cast is unchecked and holds because galleryPage installs a QVBoxLayout. Another kind of
    // layout there would still compile and break here.
    auto* column = static_cast<QVBoxLayout*>(page->layout());

    column->addWidget(new Caps(QStringLiteral("Buttons"), page.get()));
    // Made without a parent; addLayout below hands it to the column, which then owns it.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const QStringList states{QStringLiteral("normal"), QStringLiteral("pressed"), QStringLiteral("disabled"),
                             QStringLiteral("focused"), QStringLiteral("height 30")};
    for (int index = 0; index < states.size(); ++index) {
        // Column 0 belongs to the names of the kinds, so the states start one further on: "normal"
        // at index 0 goes to column 1 and "height 30" at index 4 to column 5.
        grid->addWidget(caption(states[index], page.get()), 0, index + 1);
    }
    const std::pair<ButtonKind, QString> kinds[] = {{ButtonKind::plain, QStringLiteral("plain")},
                                                    {ButtonKind::primary, QStringLiteral("primary")},
                                                    {ButtonKind::dashed, QStringLiteral("dashed")},
                                                    {ButtonKind::danger, QStringLiteral("danger")}};
    // Row 0 holds the state captions, so the four kinds fill rows 1 to 4.
    int row = 1;
    for (const auto& [kind, name] : kinds) {
        grid->addWidget(caption(name, page.get()), row, 0);
        auto* normal = new DSButton(kind, 26, false, QStringLiteral("Add Files…"), page.get());
        auto* pressed = new DSButton(kind, 26, false, QStringLiteral("Add Files…"), page.get());
        // Gives the pressed look without a click: setDown emits no pressed or clicked signal.
        pressed->setDown(true);
        auto* disabled = new DSButton(kind, 26, false, QStringLiteral("Add Files…"), page.get());
        disabled->setEnabled(false);
        auto* focused = new FocusedButton(kind, 26, false, QStringLiteral("Add Files…"), page.get());
        auto* tall = new DSButton(kind, 30, false, QStringLiteral("Save 12 Files"), page.get());
        tall->setSymbol(QStringLiteral("sell-fill"));
        int columnIndex = 1;
        // The order has to follow the captions in states, because columns are simply counted off
        // from 1. The casts are needed since a braced list must have one element type, and
        // FocusedButton differs from DSButton.
        for (QWidget* button : {static_cast<QWidget*>(normal), static_cast<QWidget*>(pressed),
                                static_cast<QWidget*>(disabled), static_cast<QWidget*>(focused),
                                static_cast<QWidget*>(tall)}) {
            // Aligned left, a button keeps its own width; without it the layout may stretch the
            // button to fill its cell and hide how wide it really is.
            grid->addWidget(button, row, columnIndex++, Qt::AlignLeft);
        }
        ++row;
    }
    column->addLayout(grid);
    // Stands outside the grid so that it has the column's whole width to fill, and passes true
    // where the grid's buttons pass false.
    column->addWidget(new DSButton(ButtonKind::dashed, 28, true, QStringLiteral("Full width"), page.get()));

    column->addWidget(new Caps(QStringLiteral("Chips and badges"), page.get()));
    auto* chips = new QHBoxLayout;
    // Text, foreground, background, in that order. Both colours have the same type, so swapping
    // them would compile and only show in the picture.
    const std::tuple<QString, Token, Token> pairs[] = {
        {QStringLiteral("Saved"), Token::ok, Token::okBg},
        {QStringLiteral("Saving"), Token::accentText, Token::accentBg},
        {QStringLiteral("Failed"), Token::bad, Token::delBg},
        {QStringLiteral("Check match"), Token::warnText, Token::warnBg},
        {QStringLiteral("Season 2"), Token::blueChipFg, Token::blueChipBg},
        {QStringLiteral("Director's Cut"), Token::tag, Token::tagBg},
        {QStringLiteral("Neutral"), Token::text2, Token::subtle},
    };
    for (const auto& [text, foreground, background] : pairs) {
        chips->addWidget(new Chip(text, foreground, background, page.get()));
    }
    chips->addSpacing(12);
    chips->addWidget(new CompactBadge(QStringLiteral("NFO"), Token::tag, Token::tagBg, page.get()));
    chips->addWidget(new CompactBadge(QStringLiteral("4K"), Token::blueChipFg, Token::blueChipBg, page.get()));
    chips->addWidget(new CompactBadge(QStringLiteral("NEW"), Token::insFg, Token::insBg, page.get()));
    // Takes up the spare width, so the chips and badges stay together on the left at their own
    // size.
    chips->addStretch();
    column->addLayout(chips);

    column->addWidget(new Caps(QStringLiteral("Progress"), page.get()));
    // Half way, between two values outside the 0 to 1 of a fraction, so the picture also shows
    // what Bar makes of -0.2 and 1.7.
    for (const double value : {-0.2, 0.5, 1.7}) {
        column->addWidget(new Bar(value, Token::accent, 6, Token::track, page.get()));
    }

    column->addWidget(new Caps(QStringLiteral("Cards"), page.get()));
    auto* cards = new QHBoxLayout;
    // The line colour comes first and the fill second, as CardFrame takes them below; the two
    // share a type, so a swap goes unnoticed by the compiler.
    const std::tuple<Token, Token, QString> looks[] = {
        {Token::cardLine, Token::window, QStringLiteral("Card")},
        {Token::okLine, Token::okBg, QStringLiteral("Done")},
        {Token::accentLine, Token::accentBg, QStringLiteral("In progress")},
        {Token::badLine, Token::delBg, QStringLiteral("Failed")},
        {Token::warnLine, Token::warnBg, QStringLiteral("Needs attention")},
    };
    for (const auto& [line, fill, text] : looks) {
        auto* card = new CardFrame(9, line, fill, page.get());
        // Built on the card itself, so the title and field are laid out inside its frame and not
        // in the page's column.
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(12, 10, 12, 10);
        auto* title = new QLabel(text, card);
        title->setFont(font(13, FontWeight::semibold));
        inside->addWidget(title);
        // A text field on each fill shows whether its own background and border still stand out
        // there.
        auto* field = new QLineEdit(QStringLiteral("Text field"), card);
        inside->addWidget(field);
        cards->addWidget(card);
    }
    column->addLayout(cards);

    column->addWidget(new Caps(QStringLiteral("Symbols"), page.get()));
    auto* symbols = new QHBoxLayout;
    symbols->setSpacing(4);
    // The symbols share one row, so the page must grow with their number: ten of them need 10 × 22
    // + 9 × 4 = 256 pixels.
    for (const QString& name : allSymbols()) {
        symbols->addWidget(new SymbolView(name, Token::text2, page.get()));
    }
    symbols->addStretch();
    column->addLayout(symbols);
    return page;
}

// Scroll bars beside their content, and text in its states: a value, a placeholder, a
// disabled field and label, and tool bar items enabled and disabled.
TESSARY_SCREENSHOT_SCENE(scrollAndTextGallery, "controls-scroll-and-text") {
    using namespace tessary::design;
    auto page = galleryPage();
    auto* column = static_cast<QVBoxLayout*>(page->layout());

    column->addWidget(new Caps(QStringLiteral("Tool bar"), page.get()));
    auto* bar = new QToolBar(page.get());
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->addAction(symbolIcon(QStringLiteral("tune")), QStringLiteral("Settings"));
    // addAction returns the action it has just made, so this disables "Look Up" alone and leaves
    // "Settings" enabled.
    bar->addAction(symbolIcon(QStringLiteral("search")), QStringLiteral("Look Up"))->setEnabled(false);
    // The titles are plain text, and the flag alone decides whether an item is enabled: "Save 0
    // Files" is greyed because of its false, not because of the 0.
    const std::tuple<ButtonKind, QString, QString, bool> items[] = {
        {ButtonKind::primary, QStringLiteral("Save 3 Files"), QStringLiteral("sell-fill"), true},
        {ButtonKind::primary, QStringLiteral("Save 0 Files"), QStringLiteral("sell-fill"), false},
        {ButtonKind::danger, QStringLiteral("Stop"), QStringLiteral("stop-fill"), true},
        {ButtonKind::danger, QStringLiteral("Stopping…"), QStringLiteral("stop-fill"), false},
    };
    for (const auto& [kind, title, symbolName, enabled] : items) {
        auto* item = new DSToolbarAction(kind, 28, bar);
        item->setText(title);
        item->setSymbol(symbolName);
        item->setEnabled(enabled);
        // Added before the item, so a separator also stands between the two symbol actions and the
        // first button.
        bar->addSeparator();
        bar->addAction(item);
    }
    column->addWidget(bar);

    column->addWidget(new Caps(QStringLiteral("Text"), page.get()));
    auto* texts = new QGridLayout;
    texts->setHorizontalSpacing(12);
    texts->setVerticalSpacing(8);
    auto* value = new QLineEdit(QStringLiteral("The Long Way Home"), page.get());
    // Left without text, since a line edit shows its placeholder only while it is empty.
    auto* placeholder = new QLineEdit(page.get());
    placeholder->setPlaceholderText(QStringLiteral("Add a title"));
    auto* disabledField = new QLineEdit(QStringLiteral("The Long Way Home"), page.get());
    disabledField->setEnabled(false);
    auto* label = new QLabel(QStringLiteral("An enabled label"), page.get());
    auto* disabledLabel = new QLabel(QStringLiteral("A disabled label"), page.get());
    disabledLabel->setEnabled(false);
    // Row 0 holds captions, row 1 the fields and row 2 the labels. The disabled label goes to
    // column 2, under the disabled field, and the cell below the placeholder stays empty.
    texts->addWidget(caption(QStringLiteral("value"), page.get()), 0, 0);
    texts->addWidget(caption(QStringLiteral("placeholder"), page.get()), 0, 1);
    texts->addWidget(caption(QStringLiteral("disabled"), page.get()), 0, 2);
    texts->addWidget(value, 1, 0);
    texts->addWidget(placeholder, 1, 1);
    texts->addWidget(disabledField, 1, 2);
    texts->addWidget(label, 2, 0);
    texts->addWidget(disabledLabel, 2, 2);
    column->addLayout(texts);

    column->addWidget(new Caps(QStringLiteral("Scroll bars"), page.get()));
    auto* scrolls = new QHBoxLayout;
    scrolls->setSpacing(16);
    // Makes a list with more rows than fit: 30 rows in 150 pixels would leave 5 pixels for each,
    // so the vertical scroll bar has something to scroll.
    const auto listOf = [&](int count) {
        auto* list = new QListWidget(page.get());
        for (int index = 1; index <= count; ++index) {
            // The number is padded to two digits with zeros, so 1 gives "S01E01" and 30 gives
            // "S01E30".
            list->addItem(QStringLiteral("The Long Way Home S01E%1.mkv").arg(index, 2, 10, QLatin1Char('0')));
        }
        list->setFixedSize(260, 150);
        return list;
    };
    auto* top = listOf(30);
    auto* middle = listOf(30);
    // Half way down once the list is laid out.
    QTimer::singleShot(0, middle, [middle] {
        // The scroll bar has its range only after layout. Set straight away, half of a maximum
        // still at 0 would leave the list at its top. With the list as the timer's context, the
        // call is dropped if the list is destroyed first.
        middle->verticalScrollBar()->setValue(middle->verticalScrollBar()->maximum() / 2);
    });
    auto* disabledList = listOf(30);
    disabledList->setEnabled(false);
    scrolls->addWidget(top);
    scrolls->addWidget(middle);
    scrolls->addWidget(disabledList);
    scrolls->addStretch();
    column->addLayout(scrolls);
    auto* horizontal = new QScrollBar(Qt::Horizontal, page.get());
    horizontal->setRange(0, 100);
    // Qt sizes the handle as page step over range plus page step: 25 / (100 + 25) is a fifth of
    // the groove. The value of 60 then puts it three fifths along its travel.
    horizontal->setPageStep(25);
    horizontal->setValue(60);
    horizontal->setFixedWidth(400);
    column->addWidget(horizontal);
    // Takes the spare height, so the sections stay at their own height at the top of the page.
    column->addStretch();
    return page;
}
