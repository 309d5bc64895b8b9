#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;

namespace tessary::design {

// Fusion with the design's own pieces: slim scroll bars without arrow buttons, their
// thumb drawn from the tokens and laid beside the content, never over it; and the tool
// bar's overflow button drawn from our symbols (the style's own is a PNG whose reading
// loads every image format plugin, and a JPEG library with them, into every launch);
// and the main window's tool bar filled with rectangles, as Fusion looks: Fusion draws
// its edges as lines, which Qt's raster engine splits over a thread pool and waits
// for, so a busy machine held every repaint of the window behind those threads.
class DesignStyle final : public QProxyStyle {
public:
    DesignStyle();

    [[nodiscard]] QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                                     const QWidget* widget) const override;
    [[nodiscard]] int pixelMetric(PixelMetric metric, const QStyleOption* option,
                                  const QWidget* widget) const override;
    [[nodiscard]] int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const override;
    [[nodiscard]] QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

// The width a scroll area's content keeps whether its vertical bar shows or not:
// the bars are laid beside the content, and a bar that came as the content
// outgrew the view would otherwise narrow all of it, to be laid out and painted
// again. A bar that always shows or never does takes what it takes already.
[[nodiscard]] int widthBesideScrollBar(const QAbstractScrollArea& area);

} // namespace tessary::design
