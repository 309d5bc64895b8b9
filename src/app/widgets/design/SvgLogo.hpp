#pragma once

#include <QImage>
#include <QSvgRenderer>
#include <QWidget>

namespace tessary {

// A vector logo drawn at the widget's size, its proportions kept.
class SvgLogo final : public QWidget {
    Q_OBJECT
public:
    SvgLogo(const QString& resource, QSize size, QWidget* parent = nullptr);
    // As wide as the logo's own proportions make it at this height.
    SvgLogo(const QString& resource, int height, QWidget* parent = nullptr);
    [[nodiscard]] bool isValid() const { return renderer_.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer renderer_;
    QImage drawn_; // the logo at the widget's size, drawn once
};

} // namespace tessary
