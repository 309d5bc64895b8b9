/*
 * Finds the web photos of cast members and keeps them in memory by address. A request passes an
 * address check, runs as a background job that sends and decodes, and ends in finish(), which
 * files the address under images_ or failed_ and emits fetched(). Callers can therefore read
 * image() first, call request() when it is absent, and look again on the signal.
 */
#include "widgets/editors/CastPhotoFetcher.hpp"

#include "Network/HTTPTransport.hpp"
#include "model/TessaryModel.hpp"
#include "presenters/editors/SharedTextCards.hpp"
#include "widgets/thumbnails/Thumbnails.hpp"


namespace tessary {

CastPhotoFetcher& CastPhotoFetcher::of(TessaryModel& model) {
    // The object name is the lookup key among the model's direct children, and the model as parent
    // also owns the fetcher.
    static const QString name = QStringLiteral("castPhotoFetcher");
    if (auto* existing = model.findChild<CastPhotoFetcher*>(name, Qt::FindDirectChildrenOnly)) return *existing;
    auto* made = new CastPhotoFetcher(model.httpTransport(), model.castPhotoLane(), model.computingLane(), &model);
    made->setObjectName(name);
    return *made;
}

CastPhotoFetcher::CastPhotoFetcher(std::shared_ptr<HTTPTransport> transport, WorkLane& fetches, WorkLane& decodes,
                                   QObject* parent)
    : QObject(parent), transport_(std::move(transport)), fetches_(fetches), decodes_(decodes) {}

CastPhotoFetcher::~CastPhotoFetcher() = default;

std::optional<QImage> CastPhotoFetcher::image(const QString& address) const {
    const auto found = images_.constFind(address);
    if (found == images_.cend()) return std::nullopt;
    return *found;
}

void CastPhotoFetcher::request(const QString& address) {
    // Addresses are not taken out of asked_ again, so a failed one is not retried.
    if (asked_.contains(address)) return;
    asked_.insert(address);
    const std::string url = address.toStdString();
    // The address may come from an NFO file on disk: only web addresses are fetched.
    if (!transport_ || !SharedTextCards::fetchablePhotoAddress({.actor = {}, .thumbURL = url})) {
        // No fetched() follows here: hasFailed() is already true when request() returns.
        failed_.insert(address);
        return;
    }
    work_.run(
        fetches_, {},
        [transport = transport_, url](std::stop_token stop) {
            // The job captures copies of the transport and the url, not the fetcher; only the two
            // callbacks below touch its sets.
            std::optional<QImage> image;
            try {
                const HTTPResponse answer = transport->send(
                    HTTPRequest{.url = url, .timeout = timeLimit, .maxBodyBytes = maximumBodyBytes}, stop);
                if (answer.statusCode >= 200 && answer.statusCode < 300 && answer.data.size() <= maximumBodyBytes)
                    image = Thumbnails::decode(answer.data, photoPixels);
            } catch (const std::exception&) {
                // No answer, a refused scheme or an answer over the limit: the placeholder stays.
            }
            return image;
        },
        [this, address](std::optional<QImage> image) { finish(address, std::move(image)); },
        [this, address](const JobFailure&) { finish(address, std::nullopt); });
}

void CastPhotoFetcher::finish(const QString& address, std::optional<QImage> image) {
    if (image)
        images_.insert(address, *image);
    else
        failed_.insert(address);
    emit fetched(address);
}

} // namespace tessary
