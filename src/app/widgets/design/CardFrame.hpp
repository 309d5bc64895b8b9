#pragma once

#include "widgets/design/Tokens.hpp"

#include <QWidget>

namespace tessary::design {

// The card look around child widgets: a rounded rectangle filled with `fill`, a 1 px
// outline inside its edge in `line` drawn over the children, and the children clipped
// to the shape. No padding of its own: give the frame a layout with the margins wanted.
// (Painted rows use paintCard() of Painting.hpp instead.)
class CardFrame : public QWidget {
    Q_OBJECT

public:
    CardFrame(double radius, Ink line, Ink fill, QWidget* parent = nullptr);

    // Each sets its value only when it differs.
    void setColours(Ink line, Ink fill);
    void setRadius(double radius);
    [[nodiscard]] double radius() const noexcept { return radius_; }
    [[nodiscard]] Ink line() const noexcept { return line_; }
    [[nodiscard]] Ink fill() const noexcept { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void updateShape();

    double radius_;
    Ink line_;
    Ink fill_;
    QWidget* outline_ = nullptr;
};

} // namespace tessary::design
