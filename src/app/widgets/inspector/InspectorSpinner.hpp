#pragma once

#include <QWidget>

class QPainter;
class QRectF;
class QTimer;

namespace tessary {

// The spinner's picture at one of its 12 steps, centred in the box.
void paintSpinner(QPainter& painter, const QRectF& box, int diameter, int step);

// A small indeterminate progress spinner, painted; it turns only while visible.
// Stand-in until the design system's own spinner is merged.
class InspectorSpinner final : public QWidget {
    Q_OBJECT

public:
    // A hidden spinner laid out in the middle of a button, shown in place of its
    // title while the button's work runs.
    static InspectorSpinner* centredIn(QWidget* button, int diameter);

    explicit InspectorSpinner(int diameter = 16, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    int step_ = 0;
    QTimer* timer_;
};

} // namespace tessary
