#pragma once

#include <QCache>
#include <QFont>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <cstdint>

class QPainter;

namespace tessary::design {

// Lines of text a view paints again and again (a list's rows), each shaped and
// cut to its width once: a repaint of an unchanged row draws glyphs already
// placed, and only a text or width not seen lately is shaped (and elided)
// again. Holds the most recently drawn lines, a bounded number of them.
// Main thread only.
class ShapedTexts {
public:
    explicit ShapedTexts(int capacity = 4000) : lines_(capacity) {}

    // One line of the text in the rectangle, aligned as drawText would align
    // it (left, right or centred; vertically centred), cut with an ellipsis
    // where it is wider than the rectangle when elide is not ElideNone. Sets the
    // painter's font.
    void draw(QPainter& painter, const QRect& rect, int alignment, const QString& text, const QFont& font,
              Qt::TextElideMode elide = Qt::ElideNone);

    // The line draw draws for the text at that width: shaped, and cut where it does not fit.
    const QStaticText& line(const QString& text, const QFont& font, int width, Qt::TextElideMode elide);

    // How many lines were shaped so far: the tests' view of the cache.
    [[nodiscard]] std::uint64_t shapedCount() const noexcept { return shaped_; }

private:
    struct Key {
        QString text;
        std::int64_t font = 0;
        int width = 0;
        int elide = 0;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, key.text, key.font, key.width, key.elide);
        }
    };
    QCache<Key, QStaticText> lines_;
    std::uint64_t shaped_ = 0;
};

} // namespace tessary::design
