#pragma once

#include "Platform/Base64.hpp"
#include "model/WorkPool.hpp"

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Small decoded copies of pictures held as encoded bytes (posters, backgrounds,
// cast photos), kept in one process-wide cache so that a redraw costs a lookup
// per picture rather than a decode. The cards ask for 240 pixels for picture
// slots and 88 for cast photos.
//
// Main thread only: the cache is a plain QCache. shownImage() decodes a miss as
// a job of a lane, so that a window showing a large picture is never held by its
// decode; decode() alone may be called from any thread.
namespace tessary::Thumbnails {

// Entries kept before the least recently used is dropped.
inline constexpr int cacheCapacity = 500;

// A cheap hash of the bytes: their length, the first and last 128 bytes and
// about 512 bytes sampled evenly between, so that it costs the same for a 40 KB
// poster as for a 10 MB background. Meaningful only within one run.
[[nodiscard]] std::int64_t fingerprint(ByteView bytes) noexcept;

// "<fingerprint>-<maxPixels>", e.g. "-1234-240".
[[nodiscard]] QString key(ByteView bytes, int maxPixels);

// The picture from the cache. On a miss the decode starts as a job of the lane
// (the model's computing lane; one per picture and size, however many ask) and
// absent is returned; when it ends the
// picture is cached and `ready` gets it on the main thread, unless `context`
// (the asking widget, never null) has gone; a context that asks again
// meanwhile is told once. When the bytes are no picture `ready` gets absent, and the picture
// is not decoded again (decodeFailed) until the cache is emptied.
using Ready = std::function<void(const std::optional<QImage>&)>;
[[nodiscard]] std::optional<QImage> shownImage(WorkLane& lane, ByteView bytes, int maxPixels, QObject* context,
                                               Ready ready);

// Whether a decode shownImage() started found no picture in these bytes.
[[nodiscard]] bool decodeFailed(ByteView bytes, int maxPixels);

// Waits for every decode shownImage() started and runs their `ready` calls (for
// pictures of a scene or a test taken at once; never in the program, which must
// not wait for a lane on this thread).
void finishDecodes();

// The picture upright, neither side over maxPixels (never enlarged), without the
// cache; absent when the bytes are no picture the image layer reads. Safe on any thread.
[[nodiscard]] std::optional<QImage> decode(ByteView bytes, int maxPixels);

// Whether the cache holds this picture at this size now (for tests and benchmarks).
[[nodiscard]] bool isCached(ByteView bytes, int maxPixels);

// Empties the cache (for tests and benchmarks).
void clearCache();

} // namespace tessary::Thumbnails
