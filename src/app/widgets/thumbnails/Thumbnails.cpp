#include "widgets/thumbnails/Thumbnails.hpp"

#include "Platform/Image.hpp"
#include "model/BackgroundWork.hpp"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary::Thumbnails {
namespace {

constexpr std::size_t edgeBytes = 128;
constexpr std::size_t strideShift = 9; // about 512 samples across a large buffer

QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> shared(cacheCapacity);
    return shared;
}

// The decodes shownImage() started, as jobs of the lane each asker names (the
// model's computing lane): a child of the application, so that it stops the
// decodes under way before the application goes.
class PendingDecodes final : public QObject {
public:
    explicit PendingDecodes(QObject* parent) : QObject(parent) {}

    static PendingDecodes& shared() {
        static QPointer<PendingDecodes> made;
        PendingDecodes* decodes = made;
        if (decodes == nullptr) made = decodes = new PendingDecodes(QCoreApplication::instance());
        return *decodes;
    }

    [[nodiscard]] bool failed(const QString& name) const { return failed_.contains(name); }
    void forget() { failed_.clear(); }

    void start(WorkLane& lane, const QString& name, ByteView bytes, int maxPixels, QObject* context, Ready ready) {
        auto& waiting = waiters_[name];
        const bool first = waiting.empty();
        const auto same =
            std::ranges::find_if(waiting, [&](const Waiter& waiter) { return waiter.context == context; });
        if (same != waiting.end())
            same->ready = std::move(ready);
        else
            waiting.push_back({QPointer<QObject>(context), std::move(ready)});
        if (!first) return;
        // Posted by the job itself, not as a result: a result is dropped when the
        // lane closes under the decode, and its askers, already started, would
        // then wait for ever.
        work_.post(lane, [this, name, copy = Bytes(bytes.begin(), bytes.end()), maxPixels,
                          unrun = std::make_unique<Unrun>(*this, name)](std::stop_token) {
            unrun->ran = true;
            std::optional<QImage> picture;
            try {
                picture = decode(copy, maxPixels);
            } catch (...) {
                // No picture, as for bytes that are none.
            }
            QMetaObject::invokeMethod(
                this, [this, name, picture = std::move(picture)]() mutable { arrived(name, std::move(picture)); },
                Qt::QueuedConnection);
        });
    }

    void finishAll() {
        work_.waitForJobs();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }

private:
    struct Waiter {
        QPointer<QObject> context;
        Ready ready;
    };

    void arrived(const QString& name, std::optional<QImage> picture) {
        auto waiting = waiters_.take(name);
        if (picture)
            cache().insert(name, new QImage(*picture));
        else
            failed_.insert(name);
        for (auto& waiter : waiting) {
            if (waiter.context && waiter.ready) waiter.ready(picture);
        }
    }

    // A decode dropped unrun (its lane closed first) tells no one: its askers
    // are forgotten, so that the next one to ask starts it again. It goes with
    // the job, before the work's stopAll returns.
    struct Unrun {
        Unrun(PendingDecodes& decodes, QString decoded) : owner(decodes), name(std::move(decoded)) {}
        ~Unrun() {
            if (!ran) {
                QMetaObject::invokeMethod(
                    &owner, [owner = &owner, name = name] { owner->waiters_.remove(name); }, Qt::QueuedConnection);
            }
        }
        Unrun(const Unrun&) = delete;
        Unrun& operator=(const Unrun&) = delete;
        PendingDecodes& owner;
        QString name;
        bool ran = false;
    };

    QHash<QString, std::vector<Waiter>> waiters_;
    QSet<QString> failed_;
    // Last: its jobs are stopped before the rest goes. A decode has no failure
    // of its own to show: one that throws counts as no picture.
    BackgroundWork work_{*this, {}};
};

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

std::optional<QImage> shownImage(WorkLane& lane, ByteView bytes, int maxPixels, QObject* context, Ready ready) {
    const QString name = key(bytes, maxPixels);
    if (const QImage* held = cache().object(name)) return *held;
    auto& pending = PendingDecodes::shared();
    if (!pending.failed(name)) pending.start(lane, name, bytes, maxPixels, context, std::move(ready));
    return std::nullopt;
}

void finishDecodes() { PendingDecodes::shared().finishAll(); }

bool decodeFailed(ByteView bytes, int maxPixels) { return PendingDecodes::shared().failed(key(bytes, maxPixels)); }

bool isCached(ByteView bytes, int maxPixels) { return cache().contains(key(bytes, maxPixels)); }

void clearCache() {
    cache().clear();
    PendingDecodes::shared().forget();
}

} // namespace tessary::Thumbnails
