#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tessary {

// STAND-IN for the inspector's labelled row (swap for the inspector's own once
// published): a 112 px label column and the row's content, inset 14 × 8, with a
// hairline along the bottom unless it is the card's last row.
class EditorFieldRow : public QWidget {
    Q_OBJECT
public:
    EditorFieldRow(const QString& label, bool alignTop, bool last, QWidget* parent = nullptr);
    [[nodiscard]] QHBoxLayout* content() const noexcept { return content_; }
    void setAlignTop(bool alignTop);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
    QHBoxLayout* content_ = nullptr;
    bool last_ = false;
};

// A small label (11.5 px, tertiary text) before a field, 5 px apart.
QWidget* labelledField(const QString& label, QWidget* field, QWidget* parent);

} // namespace tessary
