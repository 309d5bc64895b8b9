#pragma once

#include <QLayout>

#include <vector>

namespace tessary {

// A run of fields that keeps each at its preferred size and carries on onto a
// further line, leading-aligned, when the row is too narrow for the whole run:
// fields of a given width are never narrowed to fit.
class FieldFlowLayout final : public QLayout {
public:
    FieldFlowLayout(QWidget* parent, int horizontalSpacing, int lineSpacing);
    ~FieldFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    [[nodiscard]] QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the shown items out in `rect` (placing them when `place` is set) and
    // gives the height the lines take.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
    int horizontalSpacing_;
    int lineSpacing_;
};

} // namespace tessary
