#pragma once

#include "presenters/main/MainWindowState.hpp"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessary {

// One banner across the window: icon, message lines, an optional button and
// the dismiss button, on its fill with a line along its bottom edge.
class BannerView final : public QWidget {
    Q_OBJECT

public:
    BannerView(BannerState::Kind kind, QWidget* parent);
    void apply(const BannerState& state);

    std::function<void()> onDismiss;
    std::function<void()> onExtra;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QWidget* row;
        QLabel* symbol;
        QLabel* text;
    };
    BannerState state_;
    QLabel* symbol_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    std::vector<Line> lines_;
    QPushButton* extra_ = nullptr;
    QToolButton* dismiss_ = nullptr;
};

// The three banners above the content, each shown while its state is present.
class BannerStrip final : public QWidget {
    Q_OBJECT

public:
    explicit BannerStrip(QWidget* parent);
    void apply(const std::vector<BannerState>& banners);
    [[nodiscard]] BannerView* banner(BannerState::Kind kind) const { return views_[static_cast<int>(kind)]; }

private:
    std::array<BannerView*, 3> views_{};
};

} // namespace tessary
