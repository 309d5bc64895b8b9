#include "widgets/design/DesignStyle.hpp"

#include "widgets/design/CardImages.hpp"
#include "widgets/design/Symbols.hpp"
#include "widgets/design/Tokens.hpp"

#include "presenters/design/ControlRules.hpp"

#include <QAbstractScrollArea>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyleOptionToolBar>

#include <algorithm>

namespace tessary::design {

namespace {

// The bar's length along its orientation, and the groove: the bar less the inset at
// both ends, so the thumb never touches them.
QRect scrollGroove(const QStyleOptionSlider& bar) {
    const QRect whole = bar.rect;
    return bar.orientation == Qt::Horizontal ? whole.adjusted(scrollBarInset, 0, -scrollBarInset, 0)
                                             : whole.adjusted(0, scrollBarInset, 0, -scrollBarInset);
}

QRect scrollPart(const QStyleOptionSlider& bar, QStyle::SubControl part) {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect groove = scrollGroove(bar);
    const int grooveLength = horizontal ? groove.width() : groove.height();
    ScrollThumbSpan thumb =
        scrollThumbSpan(grooveLength, bar.minimum, bar.maximum, bar.pageStep, bar.sliderPosition);
    if (bar.upsideDown) {
        thumb.start = grooveLength - thumb.start - thumb.length;
    }
    // Along the groove from `from` for `length` pixels, across the whole bar.
    const auto span = [&](int from, int length) {
        return horizontal ? QRect(groove.left() + from, groove.top(), length, groove.height())
                          : QRect(groove.left(), groove.top() + from, groove.width(), length);
    };
    QRect result;
    switch (part) {
    case QStyle::SC_ScrollBarGroove: result = groove; break;
    case QStyle::SC_ScrollBarSlider: result = span(thumb.start, thumb.length); break;
    // The pages reach the bar's ends, so a click in the inset pages too.
    case QStyle::SC_ScrollBarSubPage: result = span(-scrollBarInset, thumb.start + scrollBarInset); break;
    case QStyle::SC_ScrollBarAddPage:
        result = span(thumb.start + thumb.length, grooveLength - thumb.start - thumb.length + scrollBarInset);
        break;
    default: return {}; // no arrow buttons, no first and last buttons
    }
    return QStyle::visualRect(bar.direction, bar.rect, result);
}

// A capsule across the bar, inset from its long edges, copied from a picture
// made once per size (a tall bar's fill would otherwise go to Qt's pool).
void paintCapsule(QPainter& painter, const QRect& along, Qt::Orientation orientation, const QColor& fill) {
    const QRect shape = orientation == Qt::Horizontal ? along.adjusted(0, scrollBarInset, 0, -scrollBarInset)
                                                      : along.adjusted(scrollBarInset, 0, -scrollBarInset, 0);
    const qreal radius = std::min(shape.width(), shape.height()) / 2.0;
    drawCard(painter, shape, {0, radius, fill});
}

void paintScrollBar(const QStyleOptionSlider& bar, QPainter& painter) {
    paintCapsule(painter, scrollGroove(bar), bar.orientation, colour(scrollTrack));
    const bool canScroll = bar.maximum > bar.minimum && (bar.state & QStyle::State_Enabled);
    if (canScroll) {
        const bool active = (bar.activeSubControls & QStyle::SC_ScrollBarSlider) &&
                            (bar.state & (QStyle::State_MouseOver | QStyle::State_Sunken));
        paintCapsule(painter, scrollPart(bar, QStyle::SC_ScrollBarSlider), bar.orientation,
                     colour(scrollThumb(active)));
    }
}

// Fusion's one top tool bar: a gradient down from a lighter window colour, a light
// line along its head, and a light line under a dark one at its foot.
void paintToolBar(const QStyleOptionToolBar& bar, QPainter& painter) {
    const QRect rect = bar.rect;
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, bar.palette.window().color().lighter(104));
    gradient.setColorAt(1, bar.palette.window().color());
    painter.fillRect(rect, gradient);
    const QColor light(255, 255, 255, 90);
    const auto line = [&](int y, const QColor& colour) {
        painter.fillRect(QRect(rect.left(), y, rect.width(), 1), colour);
    };
    line(rect.top(), light);
    line(rect.bottom() - 1, QColor(0, 0, 0, 60));
    line(rect.bottom(), light);
}

} // namespace

DesignStyle::DesignStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon DesignStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
    switch (which) {
    case SP_ToolBarHorizontalExtensionButton: return symbolIcon(QStringLiteral("chevron_right"));
    case SP_ToolBarVerticalExtensionButton: return symbolIcon(QStringLiteral("keyboard_arrow_down"));
    default: return QProxyStyle::standardIcon(which, option, widget);
    }
}

int DesignStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return scrollThumbMinimum;
    case PM_ScrollView_ScrollBarOverlap: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int DesignStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    // Scroll bars stay beside the content: one that comes and goes over it hides
    // the edge of whatever lies under it.
    if (hint == SH_ScrollBar_Transient) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect DesignStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                  const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            return scrollPart(*bar, part);
        }
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
}

void DesignStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    if (element == CE_ToolBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
        if (bar != nullptr && bar->toolBarArea == Qt::TopToolBarArea && (bar->state & State_Horizontal) &&
            bar->positionOfLine == QStyleOptionToolBar::OnlyOne &&
            widget != nullptr && qobject_cast<const QMainWindow*>(widget->parentWidget()) != nullptr) {
            paintToolBar(*bar, *painter);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DesignStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            paintScrollBar(*bar, *painter);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int widthBesideScrollBar(const QAbstractScrollArea& area) {
    const int room = area.verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                         ? area.verticalScrollBar()->sizeHint().width()
                         : 0;
    return std::max(0, area.maximumViewportSize().width() - room);
}

} // namespace tessary::design
