#include "widgets/design/CardImages.hpp"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace tessary::design {
namespace {

struct CardKey {
    QSize size;
    qreal radius = 0;
    QRgb fill = 0;
    QRgb line = 0;
    qreal lineWidth = 0;
    QList<qreal> dashes;
    qreal ratio = 1;
    bool operator==(const CardKey&) const = default;
    friend size_t qHash(const CardKey& key, size_t seed = 0) noexcept {
        return qHashMulti(seed, key.size.width(), key.size.height(), key.radius, key.fill, key.line, key.lineWidth,
                          key.dashes, key.ratio);
    }
};

// A list's rows come in a handful of sizes and looks.
QCache<CardKey, QImage>& cardImages() {
    static QCache<CardKey, QImage> images(64);
    return images;
}

std::uint64_t made = 0;

QImage makeCard(const CardKey& key) {
    QImage image(key.size * key.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal inset = key.lineWidth / 2;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(key.size)).adjusted(inset, inset, -inset, -inset), key.radius,
                         key.radius);
    painter.fillPath(shape, QColor::fromRgba(key.fill));
    if (qAlpha(key.line) != 0) {
        QPen pen(QColor::fromRgba(key.line), key.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        if (!key.dashes.isEmpty()) pen.setDashPattern(key.dashes);
        painter.setPen(pen);
        painter.drawPath(shape);
    }
    return image;
}

} // namespace

void drawCardImage(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& line,
                   qreal lineWidth, const QList<qreal>& dashes) {
    if (rect.isEmpty()) return;
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const CardKey key{rect.size(), radius, fill.rgba(), line.rgba(), lineWidth, dashes, ratio};
    QCache<CardKey, QImage>& images = cardImages();
    const QImage* image = images.object(key);
    if (image == nullptr) {
        ++made;
        auto* fresh = new QImage(makeCard(key));
        images.insert(key, fresh);
        image = fresh;
    }
    painter.drawImage(rect.topLeft(), *image);
}

std::uint64_t cardImagesMade() noexcept { return made; }

} // namespace tessary::design
