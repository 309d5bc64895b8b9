#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

// The frame of every editing card: a header band (symbol, title in small caps,
// optional trailing note) over a rule, then the content as the card builds it,
// on a rounded, outlined surface. The band's fill follows the rounded top
// corners: widgets do not clip children to a shape, so the frame paints it.
class InspectorCardFrame final : public QWidget {
    Q_OBJECT

public:
    InspectorCardFrame(const QString& title, const QString& symbol, std::optional<QString> trailingNote,
                       QWidget* parent = nullptr);

    // The title as given (the band shows it upper-cased).
    [[nodiscard]] QString title() const { return title_; }
    void setTitle(const QString& title);
    [[nodiscard]] std::optional<QString> trailingNote() const { return trailingNote_; }
    // Absent shows nothing at the trailing edge; present but empty keeps an empty text.
    void setTrailingNote(std::optional<QString> note);
    // The card's content, top to bottom, without margins or spacing.
    [[nodiscard]] QVBoxLayout* contentLayout() const noexcept { return content_; }
    [[nodiscard]] QWidget* headerBand() const noexcept { return band_; }

    static constexpr int radius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();

    QString title_;
    QString symbol_;
    std::optional<QString> trailingNote_;
    QWidget* band_;
    QWidget* symbolView_;
    QLabel* titleLabel_;
    QLabel* noteLabel_;
    QVBoxLayout* content_;
};

// One labelled row of a card: a 112-pixel label column and the control beside
// it, with a rule below unless it is the card's last row.
class InspectorFieldRow final : public QWidget {
    Q_OBJECT

public:
    InspectorFieldRow(const QString& label, bool alignTop, bool last, QWidget* parent = nullptr);

    void setControl(QWidget* control);
    [[nodiscard]] QWidget* control() const noexcept { return control_; }
    [[nodiscard]] QLabel* label() const noexcept { return label_; }
    void setLabelText(const QString& text);
    [[nodiscard]] bool isLast() const noexcept { return last_; }
    void setLast(bool last);
    [[nodiscard]] bool alignsTop() const noexcept { return alignTop_; }

    static constexpr int labelWidth = 112;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool alignTop_;
    bool last_;
    QLabel* label_;
    QWidget* control_ = nullptr;
    QHBoxLayout* layout_;
};

} // namespace tessary
