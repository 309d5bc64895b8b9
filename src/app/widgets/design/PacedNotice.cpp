#include "widgets/design/PacedNotice.hpp"

#include "widgets/design/KeyboardAccess.hpp"
#include "widgets/design/QtText.hpp"

#include <QLabel>

#include <algorithm>

namespace tessary::design {

namespace {

// Enough that a screen reader gets to a saying before its notice is named again.
constexpr std::size_t ringSize = 3;

} // namespace

void startUntil(QTimer& timer, std::optional<SpeechClock::time_point> due) {
    if (!due) {
        timer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - SpeechClock::now());
    timer.start(std::max(wait, std::chrono::milliseconds::zero()));
}

Announcer::Announcer(QWidget* parent, const QString& objectName) : QObject(parent) {
    for (std::size_t index = 0; index < ringSize; ++index) {
        auto* notice = new QLabel(parent);
        notice->setObjectName(objectName);
        notice->setGeometry(0, 0, 1, 1);
        announceAsNotice(notice);
        notice->hide();
        ring_.push_back(notice);
    }
}

void Announcer::say(const QString& words) {
    QLabel* notice = ring_[next_];
    next_ = (next_ + 1) % ring_.size();
    quiet();
    notice->setAccessibleName(words);
    // Its showing is what a screen reader speaks; shown while its parent is
    // hidden, it is spoken as the parent shows.
    notice->show();
}

void Announcer::quiet() {
    for (QLabel* notice : ring_) {
        if (!notice->isHidden()) notice->hide();
    }
}

PacedNotice::PacedNotice(QWidget* parent, const QString& objectName, std::chrono::milliseconds gap)
    : QObject(parent), announcer_(parent, objectName), pace_(gap) {
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, [this] { say(pace_.tell(SpeechClock::now())); });
}

void PacedNotice::show(const std::string& words) { say(pace_.show(words, SpeechClock::now())); }

void PacedNotice::forget() {
    due_.stop();
    pace_.forget();
    announcer_.quiet();
}

void PacedNotice::say(const std::optional<std::string>& words) {
    if (words) announcer_.say(qs(*words));
    startUntil(due_, pace_.due());
}

} // namespace tessary::design
