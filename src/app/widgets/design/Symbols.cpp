/*
 * Renders named SVG resources into square pixmaps of one colour and keeps them in a cache shared
 * by the whole process. Every way of drawing ends in the symbol() that takes a colour: the Ink
 * overloads resolve their ink first, and the icon engine picks its tint at each paint and goes
 * through drawSymbol. Since the colour is part of the cache key, a new appearance leads to new
 * entries and not to stale pixmaps. The cache has no lock, so the calls must stay on one thread.
 */
#include "widgets/design/Symbols.hpp"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

// The resource lives in a static library: it is registered by hand on first use.
static void registerSymbolResources() {
    // The macro declares an external function, so it cannot be used inside a namespace; that is
    // why this wrapper stands at global scope.
    Q_INIT_RESOURCE(symbols);
}

namespace tessary::design {

namespace {

void ensureResources() {
    static const bool registered = [] {
        registerSymbolResources();
        return true;
    }();
    (void)registered;
}

QString resourcePath(const QString& name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// A few colours per symbol and size at most, so the cache stays small; it is emptied
// whole should it ever grow past its bound.
constexpr qsizetype cacheBound = 1024;

// Holds what decides the pixels and their scale. The ratio is needed beside the pixel count: size
// 16 at ratio 2 and size 32 at ratio 1 both give 32 pixels, but the pixmaps differ in logical
// size.
struct SymbolKey {
    QString name;
    QRgb colour = 0;
    int pixels = 0;
    double ratio = 1.0;
    friend bool operator==(const SymbolKey&, const SymbolKey&) = default;
};

// QHash finds this by argument-dependent lookup, so it has to stay in the key's namespace. It may
// hash only fields that operator== compares, or equal keys could miss each other.
size_t qHash(const SymbolKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.name, key.colour, key.pixels, key.ratio);
}

QHash<SymbolKey, QPixmap>& cache() {
    static QHash<SymbolKey, QPixmap> pixmaps;
    return pixmaps;
}

} // namespace

bool hasSymbol(const QString& name) {
    ensureResources();
    return QFile::exists(resourcePath(name));
}

QPixmap symbol(const QString& name, const QColor& colour, double size, double devicePixelRatio) {
    ensureResources();
    // At least one pixel, so that a tiny or zero size still gives a valid image. Size 16 at ratio
    // 1.25 gives 20 pixels.
    const int pixels = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    const SymbolKey key{name, colour.rgba(), pixels, devicePixelRatio};
    auto& pixmaps = cache();
    if (const auto found = pixmaps.constFind(key); found != pixmaps.constEnd()) {
        return *found;
    }
    // Failures are not cached: an unknown name or an invalid file is looked up again at each call.
    if (!QFile::exists(resourcePath(name))) {
        return {};
    }
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the tinting below would colour whatever they held.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved into the pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the symbol's coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn scales the new colour by the alpha already there: an edge pixel half covered by
        // the symbol ends up with the opaque tint at half alpha, and the SVG's own colours vanish.
        painter.fillRect(image.rect(), colour);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Set before the insert, so that cached copies carry the ratio as well.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    if (pixmaps.size() >= cacheBound) {
        pixmaps.clear();
    }
    pixmaps.insert(key, pixmap);
    return pixmap;
}

QPixmap symbol(const QString& name, Ink ink, double size, const QWidget* widget) {
    return symbol(name, colour(ink), size, widget != nullptr ? widget->devicePixelRatioF() : 1.0);
}

void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, Ink ink, double size) {
    drawSymbol(painter, box, name, colour(ink), size);
}

void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& colour, double size) {
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbol(name, colour, size, ratio);
    if (pixmap.isNull()) {
        return;
    }
    // Centred even when the box is smaller, in which case the symbol spills over its edges. Size
    // 16 in a box 24 wide leaves 4 on either side.
    const QRectF target(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    // The source rectangle counts in the pixmap's own pixels, the target in logical ones: at ratio
    // 2, 32 pixels land on 16 units.
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

namespace {

class SymbolIconEngine final : public QIconEngine {
public:
    explicit SymbolIconEngine(QString name) : name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor tint = mode == QIcon::Disabled ? disabledTextColour() : colour(Token::text);
        // The shorter side sets the size, so the symbol stays square: 16 in a rectangle of 24 ×
        // 16.
        drawSymbol(*painter, QRectF(rect), name_, tint, std::min(rect.width(), rect.height()));
    }
    // On a clear pixmap: the engine's default starts from an unfilled one.
    [[nodiscard]] QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                       qreal scale) override {
        // The size is taken as logical: 16 × 16 at scale 2 makes 32 × 32 pixels. With the ratio
        // set before the painter starts, paint() can work in logical units.
        QPixmap pixmap((QSizeF(size) * scale).toSize());
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    [[nodiscard]] QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    [[nodiscard]] QIconEngine* clone() const override { return new SymbolIconEngine(name_); }
    [[nodiscard]] QString key() const override { return QStringLiteral("tessary-symbol"); }

private:
    QString name_;
};

} // namespace

QIcon symbolIcon(const QString& name) {
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name));
}

} // namespace tessary::design
