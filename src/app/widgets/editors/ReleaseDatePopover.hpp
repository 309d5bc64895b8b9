#pragma once

#include "Model/PartialDate.hpp"
#include "presenters/editors/ReleaseDateCalendar.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QLocale>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessary {

// One day of the calendar grid: a button labelled with the full date, read as
// selected while it is the chosen day.
class CalendarDayCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit CalendarDayCell(QWidget* parent = nullptr);
    void show(const ReleaseDateCalendar::Cell& cell, const QLocale& locale);
    [[nodiscard]] const ReleaseDateCalendar::Cell& cell() const noexcept { return cell_; }
    [[nodiscard]] QSize sizeHint() const override { return {30, 30}; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ReleaseDateCalendar::Cell cell_{};
};

// The month calendar of the release-date row, shown as a popup under its
// button; an outside click closes it without handing anything over. It changes
// nothing itself: each choice goes to onPick, whose owner stores it and closes.
class ReleaseDatePopover : public QFrame {
    Q_OBJECT
public:
    explicit ReleaseDatePopover(QWidget* parent = nullptr);

    // The first weekday, month and weekday names and the accessible dates come
    // from the locale (the system's by default).
    void setCalendarLocale(const QLocale& locale);
    void setToday(ReleaseDateCalendar::Day today);

    // Selects the opening day for the stored date and shows the popup under the anchor.
    void open(const std::optional<PartialDate>& current, const std::optional<PartialDate>& collectionDate,
              QWidget* anchor);
    // Without showing it (screenshots, tests).
    void prepare(const std::optional<PartialDate>& current, const std::optional<PartialDate>& collectionDate);

    [[nodiscard]] ReleaseDateCalendar::Day selectedDay() const noexcept { return day_; }
    void select(ReleaseDateCalendar::Day day);
    void step(int months);

    std::function<void(std::optional<PartialDate>)> onPick;

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply();
    void commitTypedYear();
    void showYear();
    void hand(std::optional<PartialDate> date);
    [[nodiscard]] int firstWeekday() const;

    QLocale locale_;
    ReleaseDateCalendar::Day today_;
    ReleaseDateCalendar::Day day_;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QComboBox* month_ = nullptr;
    QLineEdit* year_ = nullptr;
    QToolButton* yearUp_ = nullptr;
    QToolButton* yearDown_ = nullptr;
    std::array<QLabel*, 7> weekdays_{};
    std::array<CalendarDayCell*, 42> cells_{};
    QPushButton* clear_ = nullptr;
    QPushButton* yearOnly_ = nullptr;
    QPushButton* setDate_ = nullptr;
};

} // namespace tessary
