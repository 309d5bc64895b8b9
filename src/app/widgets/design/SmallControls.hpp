#pragma once

#include "presenters/design/ControlRules.hpp"
#include "widgets/design/Tokens.hpp"

#include <QLabel>
#include <QWidget>

// The small shared controls. They paint their own text (so its colour is a token read
// at paint time) and keep QLabel's text for accessibility. Sizes in logical pixels.
namespace tessary::design {

// A caption in capitals (locale-free case mapping), 11 px semibold, text3.
class Caps : public QLabel {
    Q_OBJECT

public:
    explicit Caps(const QString& text = {}, QWidget* parent = nullptr);
    // Sets the caption only when it differs.
    void setCaption(const QString& text);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-line label on a filled shape that always takes its ideal size: Chip is a
// capsule (11 px medium, padding 7 × 2), CompactBadge a rounded rectangle of radius 4
// (9.5 px semibold, padding 5 × 1.5).
class FilledLabel : public QLabel {
    Q_OBJECT

public:
    struct Look {
        double fontSize = 11;
        FontWeight weight = FontWeight::medium;
        double horizontalPadding = 7;
        double verticalPadding = 2;
        std::optional<double> radius; // nullopt: a capsule
    };

    FilledLabel(Look look, const QString& text, Ink foreground, Ink background, QWidget* parent);

    // Each sets its value only when it differs.
    void setLabel(const QString& text);
    void setColours(Ink foreground, Ink background);

    [[nodiscard]] Ink foreground() const noexcept { return foreground_; }
    [[nodiscard]] Ink background() const noexcept { return background_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    Ink foreground_;
    Ink background_;
};

class Chip : public FilledLabel {
    Q_OBJECT

public:
    Chip(const QString& text, Ink foreground, Ink background, QWidget* parent = nullptr);
};

class CompactBadge : public FilledLabel {
    Q_OBJECT

public:
    CompactBadge(const QString& text, Ink foreground, Ink background, QWidget* parent = nullptr);
};

// A progress bar: a capsule track over the whole width and `height`, with a capsule
// fill from the leading edge for the fraction (0…1; not a number fills it).
// Assistive technology reads it as a progress bar of its whole percentage, named
// by its accessible name, and is told of each change of that percentage.
class Bar : public QWidget {
    Q_OBJECT

public:
    Bar(double value, Ink fill, double height, Ink track, QWidget* parent = nullptr);

    void setValue(double value);
    void setColours(Ink fill, Ink track);
    [[nodiscard]] double value() const noexcept { return value_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
    Ink fill_;
    double height_;
    Ink track_;
};

} // namespace tessary::design
