#include "widgets/thumbnails/Thumbnails.hpp"

#include "Platform/Image.hpp"

#include <QCache>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

namespace tessary::Thumbnails {
namespace {

constexpr std::size_t edgeBytes = 128;
constexpr std::size_t strideShift = 9; // about 512 samples across a large buffer

QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> shared(cacheCapacity);
    return shared;
}

} // namespace

std::int64_t fingerprint(ByteView bytes) noexcept {
    // Every fed byte is gathered first and hashed once: far cheaper than a byte-by-byte hasher.
    constexpr std::size_t capacity = sizeof(std::uint64_t) + edgeBytes + 1023 + edgeBytes;
    std::array<char, capacity> fed{};
    std::size_t length = 0;
    const std::uint64_t n = bytes.size();
    std::memcpy(fed.data(), &n, sizeof n);
    length += sizeof n;
    if (!bytes.empty()) {
        const std::size_t edge = std::min<std::size_t>(bytes.size(), edgeBytes);
        std::memcpy(fed.data() + length, bytes.data(), edge);
        length += edge;
        const std::size_t stride = bytes.size() <= 512 ? 1 : bytes.size() >> strideShift;
        for (std::size_t offset = 0; offset < bytes.size(); offset += stride)
            fed[length++] = static_cast<char>(bytes[offset]);
        std::memcpy(fed.data() + length, bytes.data() + bytes.size() - edge, edge);
        length += edge;
    }
    return static_cast<std::int64_t>(std::hash<std::string_view>{}(std::string_view(fed.data(), length)));
}

QString key(ByteView bytes, int maxPixels) {
    return QString::number(fingerprint(bytes)) + u'-' + QString::number(maxPixels);
}

std::optional<QImage> decode(ByteView bytes, int maxPixels) {
    const auto pixels = Image::thumbnail(bytes, maxPixels);
    if (!pixels) return std::nullopt;
    const auto width = static_cast<int>(pixels->width);
    const auto height = static_cast<int>(pixels->height);
    const bool alpha = pixels->bands == 4;
    // A view over the pixels, copied into a format that paints without conversion.
    const QImage view(pixels->data.data(), width, height, width * pixels->bands,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage image = view.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> image(ByteView bytes, int maxPixels) {
    const QString name = key(bytes, maxPixels);
    if (const QImage* held = cache().object(name)) return *held;
    auto decoded = decode(bytes, maxPixels);
    if (!decoded) return std::nullopt;
    cache().insert(name, new QImage(*decoded));
    return decoded;
}

bool isCached(ByteView bytes, int maxPixels) { return cache().contains(key(bytes, maxPixels)); }

void clearCache() { cache().clear(); }

} // namespace tessary::Thumbnails
