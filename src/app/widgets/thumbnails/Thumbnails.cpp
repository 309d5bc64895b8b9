#include "widgets/thumbnails/Thumbnails.hpp"

#include "Platform/Image.hpp"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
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
// model's computing lane): a child of the application, so that it waits for
// the decodes under way before the application goes.
class PendingDecodes final : public QObject {
public:
    explicit PendingDecodes(QObject* parent) : QObject(parent) {}
    ~PendingDecodes() override { waitForJobs(); }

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
        // Counted until the job goes, run or dropped unrun by a lane that closed.
        auto counted = std::make_shared<Counted>(*this, name);
        lane.post([this, name, copy = Bytes(bytes.begin(), bytes.end()), maxPixels,
                   counted = std::move(counted)](std::stop_token) mutable {
            counted->ran = true;
            auto picture = decode(copy, maxPixels);
            // This object waits for the job before it goes.
            QMetaObject::invokeMethod(
                this, [this, name, picture = std::move(picture)]() mutable { arrived(name, std::move(picture)); },
                Qt::QueuedConnection);
        });
    }

    void finishAll() {
        waitForJobs();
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

    // The decode jobs not gone yet.
    struct Jobs {
        std::mutex mutex;
        std::condition_variable gone;
        std::size_t count = 0;
    };
    struct Counted {
        Counted(PendingDecodes& decodes, QString decoded)
            : owner(decodes), jobs(decodes.jobs_), name(std::move(decoded)) {
            const std::lock_guard lock(jobs->mutex);
            ++jobs->count;
        }
        ~Counted() {
            // A decode dropped unrun tells no one: its askers are forgotten, so
            // that the next one to ask starts it again.
            if (!ran) {
                QMetaObject::invokeMethod(
                    &owner, [owner = &owner, name = name] { owner->waiters_.remove(name); }, Qt::QueuedConnection);
            }
            {
                const std::lock_guard lock(jobs->mutex);
                --jobs->count;
            }
            jobs->gone.notify_all(); // held here: the owner may be gone once the count is down
        }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        PendingDecodes& owner;
        std::shared_ptr<Jobs> jobs;
        QString name;
        bool ran = false;
    };
    void waitForJobs() {
        std::unique_lock lock(jobs_->mutex);
        jobs_->gone.wait(lock, [this] { return jobs_->count == 0; });
    }

    std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
    QHash<QString, std::vector<Waiter>> waiters_;
    QSet<QString> failed_;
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
