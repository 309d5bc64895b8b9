#pragma once

#include "widgets/design/Tokens.hpp"

#include <QWidget>

namespace tessary::settings {

// A symbol of the design system in a token's colour, painted at paint time.
class SymbolMark final : public QWidget {
    Q_OBJECT

public:
    explicit SymbolMark(double size, QWidget* parent = nullptr);
    // Does nothing for the symbol and colour shown.
    void setSymbol(const QString& name, design::Token token);
    [[nodiscard]] const QString& symbolName() const noexcept { return name_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QString name_;
    design::Token token_ = design::Token::text;
};

} // namespace tessary::settings
