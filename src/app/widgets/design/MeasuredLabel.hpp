#pragma once

#include <QLabel>

#include <array>

namespace tessary::design {

// A label that measures its wrapped text at a width once. Qt's layouts ask
// a wrapped label its height for a width on every pass, the minimum height with
// no cache at all, and each answer shaped the whole text again: a window of
// cards laid out anew for a new file or card spent most of its layout there.
class MeasuredLabel : public QLabel {
public:
    explicit MeasuredLabel(QWidget* parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What the heights below were measured for, beside the width.
    struct Measured {
        QString text;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        bool operator==(const Measured&) const = default;
    };
    struct Height {
        int width = -1;
        int height = 0;
    };
    mutable Measured measured_;
    mutable std::array<Height, 4> heights_{};
    mutable std::size_t nextHeight_ = 0;
};

} // namespace tessary::design
