#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

namespace tessary::InspectorKit {

// Small pieces the inspector's own cards share: labels in a token's colour,
// texts set only when they differ, and a painted rounded frame.

[[nodiscard]] QLabel* label(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
                            std::string_view colourToken, bool wraps = false);
void setColour(QWidget* widget, std::string_view colourToken, QPalette::ColorRole role = QPalette::WindowText);
void setText(QLabel* label, const std::string& text);
void setText(QPushButton* button, const std::string& text);
[[nodiscard]] QPushButton* button(QWidget* parent, const char* objectName, const QString& title, int height,
                                  bool primary = false);
[[nodiscard]] inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A capsule with a text in a token's colours ("Matched", "New", …).
class Chip final : public QLabel {
    Q_OBJECT

public:
    explicit Chip(QWidget* parent = nullptr, double pixels = 11);
    void setLook(const std::string& text, std::string_view foreground, std::string_view background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string foreground_;
    std::string background_;
};

// The look of one banner: a rounded rectangle filled and outlined with tokens.
struct FrameLook {
    std::string_view fill = "window";
    double fillOpacity = 1;
    std::string_view line = "cardLine";
    double radius = 9;
    bool operator==(const FrameLook&) const = default;
};
void paintFrame(QWidget& widget, const FrameLook& look);

} // namespace tessary::InspectorKit
