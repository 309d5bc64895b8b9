/*
 * Shows a month calendar in a popup and turns what the user does there into a full date, a bare
 * year or no date, handed to onPick. The chosen day, day_, is the one state behind the controls:
 * the arrows, month menu, year field and grid compute a new day and pass it to select, which
 * checks it and calls apply to refill the widgets from day_, today_ and locale_. Opening sets day_
 * through prepare instead. The date arithmetic lives in ReleaseDateCalendar, and the popup neither
 * stores a pick nor closes itself after one.
 */
#include "widgets/editors/ReleaseDatePopover.hpp"

#include "widgets/design/AccessibleReading.hpp"
#include "widgets/design/Fonts.hpp"
#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/ListedPopup.hpp"
#include "widgets/design/Painting.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {
namespace {

namespace Calendar = ReleaseDateCalendar;
using Calendar::Day;

// std::chrono's month and day convert explicitly to unsigned only, hence the double casts to reach
// the int that QDate takes.
QDate qdate(const Day& day) {
    return QDate(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                 static_cast<int>(static_cast<unsigned>(day.day())));
}

// The inverse of qdate. An invalid QDate reports 0 for year, month and day, which gives a Day that
// is not ok().
Day dayOf(const QDate& date) {
    return Day{std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
               std::chrono::day(static_cast<unsigned>(date.day()))};
}

// The accessible name is set apart from the text because the text is a bare glyph, which would
// otherwise be what a screen reader announces. The parent owns the button.
QToolButton* iconButton(QWidget* parent, const QString& name, const QString& label, const QString& glyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setText(glyph);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A day as assistive technology reads it: a button named by its date that
// reports the selected state when it is the chosen day, as its fill shows.
class CalendarDayAccessible final : public QAccessibleWidget {
public:
    explicit CalendarDayAccessible(CalendarDayCell* day) : QAccessibleWidget(day, QAccessible::Button) {}

    // Worked out from the cell at each query, so there is no second copy of the selection to keep
    // in step with the grid.
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = day()->isEnabled();
        state.selected = day()->cell().look == Calendar::CellLook::selected;
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // A press goes through click(), so it reaches the popover by the same clicked signal as the
    // mouse. On a disabled day the press is swallowed rather than passed to the base class.
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            if (day()->isEnabled()) day()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // Returns null for any object that is not a day cell, which lets Qt go on to its other
    // factories.
    static QAccessibleInterface* factory(const QString&, QObject* object) {
        auto* day = qobject_cast<CalendarDayCell*>(object);
        return day != nullptr ? new CalendarDayAccessible(day) : nullptr;
    }

private:
    // The static_cast holds because the constructor accepts nothing but a CalendarDayCell.
    [[nodiscard]] CalendarDayCell* day() const { return static_cast<CalendarDayCell*>(widget()); }
};

} // namespace

CalendarDayCell::CalendarDayCell(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(10, 30);
    // Cells widen to share the row, while the Fixed policy holds their height at the 30 px of
    // sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    useOwnAccessibleReading<CalendarDayAccessible>(this);
}

// Hides QWidget::show(), which takes no arguments; to make a cell visible, use setVisible as apply
// does.
void CalendarDayCell::show(const Calendar::Cell& cell, const QLocale& locale) {
    // The text test lets the first call through even when the cell equals the default one, since a
    // cell that was never filled has no text yet.
    if (cell == cell_ && !text().isEmpty()) {
        return;
    }
    // Must be read before cell_ is overwritten, or the comparison below would never see a change.
    // The new state is in place before the event goes out, so a reader that asks for it in reply
    // gets the new answer.
    const bool wasSelected = cell_.look == Calendar::CellLook::selected;
    cell_ = cell;
    setText(QString::fromStdString(cell.number));
    setAccessibleName(locale.toString(qdate(cell.day), QLocale::LongFormat));
    setEnabled(cell.selectable);
    // Told as a selection event, which Qt's bridge sends as the selected state's change.
    if (const bool selected = cell.look == Calendar::CellLook::selected; wasSelected != selected) {
        QAccessibleEvent told(this, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&told);
    }
    // Today's cell can become selected with its number, name and enabled state unchanged, so the
    // repaint is asked for here rather than left to those setters.
    update();
}

void CalendarDayCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn 1 px inside the widget so that the smoothed edges are not cut off: a 30 px high cell
    // gets a 28 px box.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (cell_.look == Calendar::CellLook::selected) {
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        painter.fillPath(shape, T::accent());
    }
    if (hasFocus()) {
        design::paintFocusRing(painter, box, 6);
    }
    // There is no default case: a look added to CellLook needs its own ink here, or the colour
    // stays invalid.
    QColor ink;
    switch (cell_.look) {
    case Calendar::CellLook::selected: ink = Qt::white; break;
    case Calendar::CellLook::today: ink = T::accent(); break;
    case Calendar::CellLook::inMonth: ink = T::text(); break;
    case Calendar::CellLook::outsideMonth: ink = T::text4(); break;
    }
    // The system font's digits are of equal width already.
    QFont face = design::font(13, cell_.look == Calendar::CellLook::selected ? design::FontWeight::semibold : design::FontWeight::regular);
    painter.setFont(face);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void CalendarDayCell::mouseDoubleClickEvent(QMouseEvent* event) {
    QAbstractButton::mouseDoubleClickEvent(event);
    if (isEnabled()) {
        emit doubleClicked();
    }
}

// The clock is read once, here; afterwards only setToday moves today_. day_ is initialised from
// today_, so today_ must stay declared before it.
ReleaseDatePopover::ReleaseDatePopover(QWidget* parent)
    : QFrame(parent, Qt::Popup), locale_(QLocale::system()), today_(dayOf(QDate::currentDate())), day_(today_) {
    setObjectName("releaseDatePopover");
    setAccessibleName("Release date calendar");
    design::listAmongWindows(this);
    // Less the two 14 px margins and six 4 px gaps, 268 px remain for seven columns, about 38 px
    // each.
    setFixedWidth(320);
    setFrameShape(QFrame::StyledPanel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    previous_ = iconButton(this, "previousMonth", "Previous month", QStringLiteral("\u2039"));
    next_ = iconButton(this, "nextMonth", "Next month", QStringLiteral("\u203A"));
    // A tool button shows just its icon by default, so the glyph given above appears only if the
    // icon is null. The year buttons get no icon and do show their glyphs.
    previous_->setIcon(design::symbol("chevron_left", design::Token::text2, 16, previous_));
    next_->setIcon(design::symbol("chevron_right", design::Token::text2, 16, next_));
    month_ = new QComboBox(this);
    month_->setObjectName("monthMenu");
    month_->setAccessibleName("Month");
    design::announceByName(month_);
    year_ = new QLineEdit(this);
    year_->setObjectName("yearField");
    year_->setAccessibleName("Year");
    year_->setFixedWidth(58);
    year_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Return there commits the year only; it must not reach the popover as "Set Date".
    year_->installEventFilter(this);
    yearUp_ = iconButton(this, "yearUp", "Next year", QStringLiteral("\u25B4"));
    yearDown_ = iconButton(this, "yearDown", "Previous year", QStringLiteral("\u25BE"));
    auto* stepper = new QVBoxLayout;
    stepper->setSpacing(0);
    stepper->addWidget(yearUp_);
    stepper->addWidget(yearDown_);
    header->addWidget(previous_);
    header->addStretch(1);
    header->addWidget(month_);
    header->addWidget(year_);
    header->addLayout(stepper);
    header->addStretch(1);
    header->addWidget(next_);
    column->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    for (int index = 0; index < 7; ++index) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(design::font(11, design::FontWeight::semibold));
        weekdays_[static_cast<std::size_t>(index)] = label;
        grid->addWidget(label, 0, index);
    }
    // Six weeks of seven, the most a month can touch: 31 days starting in the last column fill 6 +
    // 31 = 37 places. Row 0 holds the weekday names, so index 17 lands in row 1 + 2 = 3, column 3.
    for (int index = 0; index < 42; ++index) {
        auto* cell = new CalendarDayCell(this);
        cell->setObjectName(QStringLiteral("day%1").arg(index));
        cells_[static_cast<std::size_t>(index)] = cell;
        grid->addWidget(cell, 1 + index / 7, index % 7);
        // The day is read from the cell at the click, not captured, because apply refills the same
        // 42 cells for every month.
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { select(cell->cell().day); });
        connect(cell, &CalendarDayCell::doubleClicked, this, [this, cell] {
            select(cell->cell().day);
            hand(Calendar::fullDate(day_));
        });
    }
    column->addLayout(grid);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    clear_ = new QPushButton("Clear", this);
    clear_->setObjectName("clearDate");
    yearOnly_ = new QPushButton("Year Only", this);
    yearOnly_->setObjectName("yearOnly");
    yearOnly_->setToolTip("Use just the year");
    setDate_ = new QPushButton("Set Date", this);
    setDate_->setObjectName("setDate");
    setDate_->setDefault(true);
    for (QPushButton* button : {clear_, yearOnly_, setDate_}) {
        button->setAccessibleName(button->text());
        button->setFocusPolicy(Qt::StrongFocus);
    }
    footer->addWidget(clear_);
    footer->addSpacing(12);
    footer->addStretch(1);
    footer->addWidget(yearOnly_);
    footer->addWidget(setDate_);
    column->addLayout(footer);

    connect(previous_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { step(1); });
    // activated fires only for the user's choice, so setCurrentIndex in apply does not come back
    // here. Index 0 is January, month 1.
    connect(month_, &QComboBox::activated, this, [this](int index) {
        select(Calendar::moved(day_, static_cast<unsigned>(index + 1), std::nullopt));
    });
    connect(year_, &QLineEdit::editingFinished, this, &ReleaseDatePopover::commitTypedYear);
    // When the clamped year leads back to the day already chosen, select does nothing.
    const auto stepYear = [this](int by) {
        const int wanted = Calendar::clampedTypedYear(static_cast<int>(day_.year()) + by);
        select(Calendar::moved(day_, std::nullopt, wanted));
    };
    connect(yearUp_, &QToolButton::clicked, this, [stepYear] { stepYear(1); });
    connect(yearDown_, &QToolButton::clicked, this, [stepYear] { stepYear(-1); });
    // The three buttons differ only in what they hand over: Clear gives std::nullopt, and the
    // other two build a partial date from day_.
    connect(clear_, &QPushButton::clicked, this, [this] { hand(std::nullopt); });
    connect(yearOnly_, &QPushButton::clicked, this, [this] { hand(Calendar::yearOnly(day_)); });
    connect(setDate_, &QPushButton::clicked, this, [this] { hand(Calendar::fullDate(day_)); });

    // Has to come last: it fills the month menu and weekday labels and calls apply, which uses the
    // year field and all the cells, so each of them must exist by now.
    setCalendarLocale(locale_);
}

// Both the weekday labels and the grid ask here, which keeps the columns under the right names.
int ReleaseDatePopover::firstWeekday() const {
    return Calendar::weekdayFromISO(static_cast<int>(locale_.firstDayOfWeek()));
}

void ReleaseDatePopover::setCalendarLocale(const QLocale& locale) {
    locale_ = locale;
    // Clearing loses the current month and the first addItem makes January current; apply puts
    // day_'s month back at the end. None of this emits activated, so day_ stays put.
    month_->clear();
    for (int month = 1; month <= 12; ++month) {
        month_->addItem(locale_.standaloneMonthName(month, QLocale::LongFormat));
    }
    // Qt numbers weekdays Monday 1 … Sunday 7; the calendar's list begins with Sunday.
    std::array<std::string, 7> sundayFirst;
    for (int index = 0; index < 7; ++index) {
        // Index 0 asks for day 7, Sunday; 1 to 6 ask for Monday to Saturday.
        sundayFirst[static_cast<std::size_t>(index)] =
            locale_.standaloneDayName(index == 0 ? 7 : index, QLocale::ShortFormat).toStdString();
    }
    const auto names = Calendar::weekdaySymbols(sundayFirst, firstWeekday());
    for (std::size_t index = 0; index < 7; ++index) {
        weekdays_[index]->setText(QString::fromStdString(names[index]));
    }
    apply();
}

// Moves the today mark only; the chosen day stays.
void ReleaseDatePopover::setToday(Day today) {
    today_ = today;
    apply();
}

void ReleaseDatePopover::prepare(const std::optional<PartialDate>& current,
                                 const std::optional<PartialDate>& collectionDate) {
    // Set without the bounds check in select, so startingDay has to supply a usable day. apply
    // runs even if the day is unchanged.
    day_ = Calendar::startingDay(current, collectionDate, today_);
    apply();
}

void ReleaseDatePopover::open(const std::optional<PartialDate>& current,
                              const std::optional<PartialDate>& collectionDate, QWidget* anchor) {
    prepare(current, collectionDate);
    adjustSize();
    if (anchor != nullptr) {
        // Centred under the anchor: below a 100 px wide button the 320 px popup starts at 50 - 160
        // = -110, that is 110 px left of it. adjustSize comes first so that the size is settled
        // before placing. Without an anchor the position is left alone.
        move(anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height())));
    }
    show();
    // Return then sets the date at once, and the year field, being without focus, follows later
    // changes.
    setDate_->setFocus();
}

// The gate for choices made in the open popup: a day out of bounds is dropped and the old one
// kept, and choosing the same day again refreshes nothing.
void ReleaseDatePopover::select(Day day) {
    if (!Calendar::isWithinBounds(day) || day == day_) {
        return;
    }
    day_ = day;
    apply();
}

void ReleaseDatePopover::step(int months) {
    select(Calendar::stepped(day_, months));
}

void ReleaseDatePopover::commitTypedYear() {
    if (const std::optional<int> typed = Calendar::typedYear(year_->text().toStdString())) {
        select(Calendar::moved(day_, std::nullopt, *typed));
    }
    // Needed even after select: apply skips the year while the field has focus, and select does
    // nothing for an unchanged day. Text that does not parse is replaced here by the year of day_.
    showYear();
}

void ReleaseDatePopover::showYear() {
    // The year without grouping separators, in the locale's digits.
    QLocale plain = locale_;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString yearText = plain.toString(static_cast<int>(day_.year()));
    // setText moves the cursor to the end and drops the undo history, so it is called only for a
    // real difference.
    if (year_->text() != yearText) {
        year_->setText(yearText);
    }
}

// Refills the widgets from day_, today_ and locale_ and never changes day_, so it can be called
// after any change to those three.
void ReleaseDatePopover::apply() {
    // chrono counts months from 1, the menu from 0: March is 3 there and index 2 here.
    const int monthIndex = static_cast<int>(static_cast<unsigned>(day_.month())) - 1;
    if (month_->currentIndex() != monthIndex) {
        month_->setCurrentIndex(monthIndex);
    }
    // The field keeps what is being typed into it until it is committed.
    if (!year_->hasFocus()) {
        showYear();
    }
    const std::vector<Calendar::Cell> cells = Calendar::cells(day_, today_, firstWeekday());
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        // A shorter list hides the cells left over: with 35 days, cells 35 to 41 disappear.
        cells_[index]->setVisible(index < cells.size());
        if (index < cells.size()) {
            cells_[index]->show(cells[index], locale_);
        }
    }
}

// Calling an empty std::function would throw, so without an owner a pick is dropped.
void ReleaseDatePopover::hand(std::optional<PartialDate> date) {
    if (onPick) {
        onPick(std::move(date));
    }
}

// Gets the Return that no focused child has taken. A default button answers Return from elsewhere
// only in a QDialog, which this is not. Other keys go to the base class, which closes a popup on
// Escape.
void ReleaseDatePopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        hand(Calendar::fullDate(day_));
        return;
    }
    QFrame::keyPressEvent(event);
}

bool ReleaseDatePopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == year_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitTypedYear();
            // Returning true keeps the key from the line edit, which would otherwise pass Return
            // up to keyPressEvent and hand over the date. It also means editingFinished is not
            // emitted for it, hence the direct commit above.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Runs however the popup goes away, by an outside click, Escape or its owner, so closed does not
// tell whether a date was picked.
void ReleaseDatePopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

} // namespace tessary
