#pragma once

#include "widgets/design/DSButton.hpp"
#include "widgets/design/InPlace.hpp"
#include "widgets/design/QtText.hpp"
#include "widgets/design/SmallControls.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace tessary::InspectorKit {

// Small pieces the inspector's own cards share, over the design system: labels
// in a token's colour that follow appearance changes, texts set only when they
// differ, buttons, chips and badges named by token, symbols painted at paint
// time, and a painted rounded frame.

[[nodiscard]] QLabel* label(QWidget* parent, const char* objectName, double pixels, QFont::Weight weight,
                            std::string_view colourToken, bool wraps = false);
// The widget's text colour; kept across appearance changes.
void setColour(QWidget* widget, std::string_view colourToken);
using design::setText;
[[nodiscard]] design::DSButton* button(QWidget* parent, const char* objectName, const QString& title, int height,
                                       bool primary = false);
using design::qs;

// A capsule with a text in tokens' colours ("Matched", the summary).
class Chip final : public design::Chip {
    Q_OBJECT

public:
    explicit Chip(QWidget* parent = nullptr);
    void setLook(const std::string& text, design::Token foreground, design::Token background);
};

// A small rounded badge ("New", the kind badge).
class Badge final : public design::CompactBadge {
    Q_OBJECT

public:
    explicit Badge(QWidget* parent = nullptr);
    void setLook(const std::string& text, design::Token foreground, design::Token background);
};

// A symbol drawn in a token's colour, centred in its box.
class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(std::string_view name, std::string_view colourToken, double size, QWidget* parent = nullptr);
    void setSymbol(std::string_view name);
    [[nodiscard]] const std::string& symbolName() const noexcept { return name_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    std::string token_;
    double size_;
};

// A chrome-less button showing only a symbol, with a focus ring.
class SymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(std::string_view name, std::string_view colourToken, double size, QSize box,
                 QWidget* parent = nullptr);
    void setSymbol(std::string_view name);
    [[nodiscard]] const std::string& symbolName() const noexcept { return name_; }
    [[nodiscard]] QSize sizeHint() const override { return box_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string name_;
    std::string token_;
    double size_;
    QSize box_;
};

// The look of one banner: a rounded rectangle filled and outlined with tokens.
struct FrameLook {
    design::Token fill = design::Token::window;
    double fillOpacity = 1;
    design::Token line = design::Token::cardLine;
    double radius = 9;
    bool operator==(const FrameLook&) const = default;
};
void paintFrame(QWidget& widget, const FrameLook& look);

} // namespace tessary::InspectorKit
