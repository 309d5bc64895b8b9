#pragma once

#include "model/BackgroundWork.hpp"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace tessary {

class HTTPTransport;
class TessaryModel;
class Executor;
using WorkLane = Executor;

// Cast photos known only by their web address: each address is fetched once per
// run, as a job of the model's cast photo lane (one at a time), through the model's web transport (http and https only, a
// time limit and a body limit), decoded at 88 px and kept in memory by address.
// A result arrives as fetched() on the main thread; a chip that has gone simply
// no longer listens, and the picture stays here for the next one.
class CastPhotoFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t maximumBodyBytes = 5 * 1024 * 1024;
    static constexpr std::chrono::milliseconds timeLimit{10'000};
    static constexpr int photoPixels = 88;

    // The fetcher that lives with this model (made on first use).
    [[nodiscard]] static CastPhotoFetcher& of(TessaryModel& model);

    // Fetches are jobs of `fetches`; decodes of photos held as bytes, which the
    // chips ask for, of `decodes`. The lanes must outlive the fetcher's jobs (the
    // model's pools end them when it goes).
    CastPhotoFetcher(std::shared_ptr<HTTPTransport> transport, WorkLane& fetches, WorkLane& decodes, QObject* parent);
    ~CastPhotoFetcher() override;

    // Where a chip's photo held as bytes is decoded (Thumbnails::shownImage).
    [[nodiscard]] WorkLane& decodeLane() const noexcept { return decodes_; }

    // The picture fetched for the address; absent while it loads, after a failure
    // and for an address that may not be fetched.
    [[nodiscard]] std::optional<QImage> image(const QString& address) const;
    // Starts the fetch of an http or https address unless it was asked before.
    void request(const QString& address);
    [[nodiscard]] bool hasFailed(const QString& address) const { return failed_.contains(address); }

signals:
    void fetched(const QString& address);

private:
    void finish(const QString& address, std::optional<QImage> image);

    std::shared_ptr<HTTPTransport> transport_;
    QHash<QString, QImage> images_;
    QSet<QString> asked_;
    QSet<QString> failed_;
    WorkLane& fetches_;
    WorkLane& decodes_;
    // Last: its jobs are stopped before the rest goes. A fetch that fails leaves
    // the placeholder, whatever it threw: it has nothing to show the user.
    BackgroundWork work_{*this, {}};
};

} // namespace tessary
