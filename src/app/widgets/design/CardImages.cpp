#include "widgets/design/CardImages.hpp"

#include "widgets/design/Painting.hpp"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace tessary::design {
namespace {

struct CardKey {
    QSize pixels;
    CardLook look;
    qreal ratio = 1;
    bool operator==(const CardKey&) const = default;
    friend size_t qHash(const CardKey& key, size_t seed = 0) noexcept {
        const CardLook& l = key.look;
        return qHashMulti(seed, key.pixels.width(), key.pixels.height(), key.ratio, l.fillInset, l.fillRadius,
                          l.fill.rgba(), l.lineInset, l.lineRadius, l.line.rgba(), l.lineWidth, l.dashes);
    }
};

// Dashed cards, made whole since their dashes run along whole edges: a drop
// zone or two. Costs are in KiB: a window-sized card is a megabyte or two.
QCache<CardKey, QImage>& cardImages() {
    static QCache<CardKey, QImage> images(32 * 1024);
    return images;
}

// The corners and edges a card is stretched from, per look: rows of a list
// differ in height and width, and a new size then costs copies, not painting.
// A list's rows come in a handful of looks; a window's cards in a few dozen.
QCache<CardKey, QImage>& cardCorners() {
    static QCache<CardKey, QImage> corners(1024);
    return corners;
}

std::uint64_t made = 0;

// Qt 6.4 splits a fill across its pool once one call blends 96 spans or more; a
// tile of 64 pixels never holds more spans than pixels.
constexpr int tileSide = 8;

// Runs paint once per tile of area (device pixels), clipped to the tile within
// area, with the painter scaled by ratio inside each; tiles wholly inside skipped
// are left out.
template <typename Paint>
void paintInTiles(QPainter& painter, const QRect& area, qreal ratio, Paint&& paint, const QRect& skipped = {},
                  QSize tile = QSize(tileSide, tileSide)) {
    for (int y = area.top(); y <= area.bottom(); y += tile.height()) {
        for (int x = area.left(); x <= area.right(); x += tile.width()) {
            const QRect piece = QRect(QPoint(x, y), tile).intersected(area);
            if (skipped.contains(piece)) continue;
            painter.resetTransform();
            painter.setClipRect(piece);
            painter.setTransform(QTransform::fromScale(ratio, ratio));
            paint();
        }
    }
}

// The rounded rectangle inset from the card's edge.
QPainterPath insetShape(const QRectF& card, qreal inset, qreal radius) {
    return roundedShape(card.adjusted(inset, inset, -inset, -inset), radius);
}

QRect devicePixelsOf(const QRectF& logical, qreal ratio, const QSize& image) {
    const QRectF device(logical.left() * ratio, logical.top() * ratio, logical.width() * ratio,
                        logical.height() * ratio);
    return device.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(QRect(QPoint(0, 0), image));
}

// A dashed line. A line of one device pixel or less is drawn as Qt draws it, its
// dashes on whole pixels, tile by tile along the edge; a wider one is filled dash
// by dash, one dash being a few pixels.
void drawDashes(QPainter& painter, const QPainterPath& path, const CardLook& look, qreal ratio, const QSize& image) {
    if (look.lineWidth * ratio <= 1) {
        QPen pen(look.line, look.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern(look.dashes);
        const int band = static_cast<int>(std::ceil((look.lineInset + look.lineRadius + look.lineWidth) * ratio)) + 2;
        const QRect all(QPoint(0, 0), image);
        const auto stroke = [&] { painter.strokePath(path, pen); };
        if (image.width() <= 2 * band || image.height() <= 2 * band) {
            paintInTiles(painter, all, ratio, stroke, all.adjusted(band, band, -band, -band));
            return;
        }
        // Each tile dashes the whole outline again. Along a straight edge the
        // line crosses a tile in a few spans a dash, or two a row where it runs
        // down, so the edges take long tiles and only the curved corners small ones.
        const int across = image.width() - 2 * band;
        const int down = image.height() - 2 * band;
        for (const QPoint corner : {QPoint(0, 0), QPoint(band + across, 0), QPoint(0, band + down),
                                    QPoint(band + across, band + down)}) {
            paintInTiles(painter, QRect(corner, QSize(band, band)), ratio, stroke);
        }
        for (const int y : {0, band + down}) {
            paintInTiles(painter, QRect(band, y, across, band), ratio, stroke, {}, QSize(64, band));
        }
        for (const int x : {0, band + across}) {
            paintInTiles(painter, QRect(x, band, band, down), ratio, stroke, {}, QSize(band, 32));
        }
        return;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(look.lineWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    stroker.setDashPattern(look.dashes);
    const QPainterPath outline = stroker.createStroke(path);
    QPainterPath dash;
    dash.setFillRule(Qt::WindingFill);
    const auto fillDash = [&] {
        if (dash.isEmpty()) return;
        paintInTiles(painter, devicePixelsOf(dash.controlPointRect(), ratio, image), ratio,
                     [&] { painter.fillPath(dash, look.line); });
        dash = QPainterPath();
        dash.setFillRule(Qt::WindingFill);
    };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element element = outline.elementAt(i);
        if (element.isMoveTo()) {
            fillDash();
            dash.moveTo(element);
        } else if (element.isLineTo()) {
            dash.lineTo(element);
        } else if (element.isCurveTo()) {
            dash.cubicTo(element, outline.elementAt(i + 1), outline.elementAt(i + 2));
            i += 2;
        }
    }
    fillDash();
}

// The card drawn straight onto an image of size pixels, a tile at a time.
void paintCard(QImage& image, const CardLook& look, qreal ratio, bool withLine) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, 0, image.width() / ratio, image.height() / ratio);
    const QRect all(QPoint(0, 0), image.size());
    const QPainterPath fillShape = insetShape(card, look.fillInset, look.fillRadius);
    const QPainterPath lineShape = insetShape(card, look.lineInset, look.lineRadius);
    QPen pen(look.line, look.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    const bool line = withLine && look.line.alpha() != 0;
    paintInTiles(painter, all, ratio, [&] {
        if (look.fill.alpha() != 0) painter.fillPath(fillShape, look.fill);
        if (line) painter.strokePath(lineShape, pen);
    });
}

// Along one side: the edge and its curve take `corner` pixels at each end and
// everything between is the same as the middle, so a card of any length is copied
// from one of 2 * corner + 1 pixels.
struct Stretch {
    int length;
    int corner;
    [[nodiscard]] int small() const { return std::min(length, 2 * corner + 1); }
    [[nodiscard]] int from(int at) const {
        if (length == small() || at < corner) return at;
        if (at >= length - corner) return at - (length - small());
        return corner;
    }
};

// The corners and edges a card of key's look and ratio is stretched from, with
// the length of a corner along each side; made once per look. A picture larger
// than the whole budget is held here for the one draw, since the cache would
// drop it on the spot.
struct Corners {
    const QImage* image;
    int corner;
    std::unique_ptr<QImage> unkept;
};

Corners cornersOf(const CardKey& key) {
    const CardLook& look = key.look;
    const qreal reach = std::max(look.fillInset + look.fillRadius, look.lineInset + look.lineRadius) + look.lineWidth;
    const int corner = static_cast<int>(std::ceil(reach * key.ratio)) + 2;
    const Stretch across{key.pixels.width(), corner};
    const Stretch down{key.pixels.height(), corner};
    const bool dashed = !look.dashes.isEmpty();
    const CardKey cornersKey{QSize(across.small(), down.small()), look, key.ratio};
    if (const QImage* kept = cardCorners().object(cornersKey)) return {kept, corner, nullptr};
    ++made;
    auto corners = std::make_unique<QImage>(cornersKey.pixels, QImage::Format_ARGB32_Premultiplied);
    corners->fill(Qt::transparent);
    paintCard(*corners, look, key.ratio, !dashed);
    const QImage* image = corners.get();
    const qsizetype cost = corners->sizeInBytes() / 1024 + 1;
    if (cost > cardCorners().maxCost()) return {image, corner, std::move(corners)};
    cardCorners().insert(cornersKey, corners.release(), cost);
    return {image, corner, nullptr};
}

// A dashed card whole: its corners stretched, then its dashes drawn along the
// whole edge.
QImage makeDashedCard(const CardKey& key) {
    // Every pixel is written below, row by row.
    QImage image(key.pixels, QImage::Format_ARGB32_Premultiplied);
    const CardLook& look = key.look;
    const Corners corners = cornersOf(key);
    const int corner = corners.corner;
    const Stretch across{key.pixels.width(), corner};
    const Stretch down{key.pixels.height(), corner};
    const QImage& small = *corners.image;
    const int right = across.length - corner;
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(small.constScanLine(down.from(y)));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (across.length == across.small()) {
            std::memcpy(to, from, sizeof(QRgb) * static_cast<size_t>(across.length));
            continue;
        }
        std::memcpy(to, from, sizeof(QRgb) * static_cast<size_t>(corner));
        std::fill(to + corner, to + right, from[corner]);
        std::memcpy(to + right, from + corner + 1, sizeof(QRgb) * static_cast<size_t>(corner));
    }
    if (look.line.alpha() != 0) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card(0, 0, image.width() / key.ratio, image.height() / key.ratio);
        drawDashes(painter, insetShape(card, look.lineInset, look.lineRadius), look, key.ratio, image.size());
    }
    image.setDevicePixelRatio(key.ratio);
    return image;
}

// Along one side, a piece of a card copied from its corners: where it lies on
// the card and where in the corners it comes from, in device pixels. The piece
// between the corners is stretched from a single row or column.
struct Piece {
    int at;
    int length;
    int from;
    int fromLength;
};

int piecesAlong(const Stretch& side, std::array<Piece, 3>& pieces) {
    if (side.length == side.small()) {
        pieces[0] = {0, side.length, 0, side.length};
        return 1;
    }
    const int corner = side.corner;
    pieces[0] = {0, corner, 0, corner};
    pieces[1] = {corner, side.length - 2 * corner, corner, 1};
    pieces[2] = {side.length - corner, corner, corner + 1, corner};
    return 3;
}

// A card without dashes copied piece by piece from its corners, its inside
// filled with the colour the corners hold there: a card of a new size (a card
// shown for the first time, or grown by a line) makes no picture of its own,
// and the inside costs a fill rather than a blend.
void drawStretched(QPainter& painter, const QRect& rect, const CardKey& key) {
    const Corners corners = cornersOf(key);
    const int corner = corners.corner;
    const QImage& small = *corners.image;
    std::array<Piece, 3> across{};
    std::array<Piece, 3> down{};
    const int columns = piecesAlong({key.pixels.width(), corner}, across);
    const int rows = piecesAlong({key.pixels.height(), corner}, down);
    const qreal ratio = key.ratio;
    // A stretched piece is cut into bands of rows: under a clip of many
    // rectangles a call blends span by span, and Qt hands a call of many spans
    // to its pool.
    constexpr int band = 32;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int r = 0; r < rows; ++r) {
        const Piece& y = down[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            const Piece& x = across[static_cast<std::size_t>(c)];
            const bool inside = x.fromLength == 1 && y.fromLength == 1;
            const QRgb colour = inside ? small.pixel(x.from, y.from) : 0;
            if (inside && qAlpha(colour) == 0) continue;
            for (int top = 0; top < y.length; top += band) {
                const int height = std::min(band, y.length - top);
                const QRectF target(rect.left() + x.at / ratio, rect.top() + (y.at + top) / ratio, x.length / ratio,
                                    height / ratio);
                if (inside) {
                    painter.fillRect(target, QColor::fromRgba(qUnpremultiply(colour)));
                } else {
                    const int from = y.fromLength == 1 ? y.from : y.from + top;
                    painter.drawImage(target, small,
                                      QRectF(x.from, from, x.fromLength, y.fromLength == 1 ? 1 : height));
                }
            }
        }
    }
    painter.restore();
}

// A copy under a clip of many rectangles goes span by span; bands of rows keep
// each call's spans few even then.
void copyInBands(QPainter& painter, const QPoint& at, const QImage& image) {
    constexpr int band = 32;
    if (image.devicePixelRatio() != 1.0 || image.height() <= band) {
        painter.drawImage(at, image);
        return;
    }
    for (int y = 0; y < image.height(); y += band)
        painter.drawImage(at + QPoint(0, y), image, QRect(0, y, image.width(), std::min(band, image.height() - y)));
}

// Copies the picture kept under key, made first when it is not kept; one too
// large for the whole budget is made, copied and let go.
template <typename Key, typename Make>
void copyKept(QPainter& painter, const QPoint& at, QCache<Key, QImage>& kept, const Key& key, Make&& make) {
    if (const QImage* image = kept.object(key)) {
        copyInBands(painter, at, *image);
        return;
    }
    auto fresh = std::make_unique<QImage>(make());
    const qsizetype cost = fresh->sizeInBytes() / 1024 + 1;
    copyInBands(painter, at, *fresh);
    if (cost <= kept.maxCost()) kept.insert(key, fresh.release(), cost);
}

struct FramedKey {
    qint64 picture = 0;
    QSize size;
    qreal ratio = 1;
    PictureFrame frame;
    bool operator==(const FramedKey&) const = default;
    friend size_t qHash(const FramedKey& key, size_t seed = 0) noexcept {
        const PictureFrame& f = key.frame;
        return qHashMulti(seed, key.picture, key.size.width(), key.size.height(), key.ratio, f.radius,
                          f.backdrop.rgba(), f.line.rgba(), f.inset, f.filled);
    }
};

// Thumbnails in view: an artwork card's slots, a picker's grid.
QCache<FramedKey, QImage>& framedPictures() {
    static QCache<FramedKey, QImage> pictures(16 * 1024);
    return pictures;
}

qreal ratioOf(const QPainter& painter) {
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

void drawCard(QPainter& painter, const QRect& rect, const CardLook& look) {
    if (rect.isEmpty()) return;
    const qreal ratio = ratioOf(painter);
    const CardKey key{(QSizeF(rect.size()) * ratio).toSize(), look, ratio};
    if (key.pixels.isEmpty()) return;
    if (look.dashes.isEmpty()) {
        drawStretched(painter, rect, key);
        return;
    }
    copyKept(painter, rect.topLeft(), cardImages(), key, [&key] {
        ++made;
        return makeDashedCard(key);
    });
}

void drawFramedPicture(QPainter& painter, const QRect& rect, const QImage& picture, const PictureFrame& frame) {
    if (rect.isEmpty() || picture.isNull()) return;
    const qreal ratio = ratioOf(painter);
    const FramedKey key{picture.cacheKey(), rect.size(), ratio, frame};
    copyKept(painter, rect.topLeft(), framedPictures(), key, [&] {
        return paintedInTiles(rect.size(), ratio, [&](QPainter& tile) {
            const QRectF box(QPointF(0, 0), QSizeF(rect.size()));
            const QPainterPath shape = roundedShape(box, frame.radius);
            tile.setRenderHint(QPainter::SmoothPixmapTransform);
            tile.fillPath(shape, frame.backdrop);
            tile.save();
            tile.setClipPath(shape, Qt::IntersectClip);
            const QRectF area = box.adjusted(frame.inset, frame.inset, -frame.inset, -frame.inset);
            const QSizeF size = QSizeF(picture.size())
                                    .scaled(area.size(), frame.filled ? Qt::KeepAspectRatioByExpanding
                                                                      : Qt::KeepAspectRatio);
            tile.drawImage(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), picture);
            tile.restore();
            tile.setPen(QPen(frame.line, 1));
            tile.setBrush(Qt::NoBrush);
            tile.drawPath(insetShape(box, 0.5, frame.radius));
        });
    });
}

void drawCardImage(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& line,
                   qreal lineWidth, const QList<qreal>& dashes) {
    const qreal inset = lineWidth / 2;
    drawCard(painter, rect, CardLook{inset, radius, fill, inset, radius, line, lineWidth, dashes});
}

QImage paintedInTiles(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& paint) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintInTiles(painter, QRect(QPoint(0, 0), image.size()), ratio, [&] {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            paint(painter);
            painter.restore();
        });
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

void paintInBands(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& paint) {
    const qreal ratio = ratioOf(painter);
    // A wide line's stroke holds up to about ten spans a row: 8 device rows keep
    // a band's fills under 96.
    const int rows = std::max(1, static_cast<int>(8 / std::ceil(ratio)));
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        painter.save();
        painter.setClipRect(QRect(area.left(), y, area.width(), std::min(rows, area.bottom() + 1 - y)),
                            Qt::IntersectClip);
        paint(painter);
        painter.restore();
    }
}

bool landsOnWholePixels(const QPainter& painter, const QRectF& rect) {
    const QTransform transform = painter.combinedTransform();
    if (transform.type() > QTransform::TxTranslate) return false;
    const auto whole = [](qreal value) { return std::abs(value - std::round(value)) < 1e-6; };
    const QRectF device = rect.translated(transform.dx(), transform.dy());
    return whole(device.left()) && whole(device.top()) && whole(device.width()) && whole(device.height());
}

std::uint64_t cardImagesMade() noexcept { return made; }

} // namespace tessary::design
