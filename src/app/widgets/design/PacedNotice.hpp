#pragma once

#include "presenters/design/SpokenPace.hpp"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace tessary::design {

// Sets a single-shot timer to fire at `due` (at once when it has passed), or
// stops it when nothing is due: when a pace's held-back words come round.
void startUntil(QTimer& timer, std::optional<SpeechClock::time_point> due);

// Says words to a screen reader through notices of its own that no eye sees.
// A screen reader reads a shown notice's name when it gets to the event, which
// can be seconds later: a notice renamed meanwhile would be read with its new
// words, the old ones lost and the new ones said twice. So each saying shows a
// notice of a small ring, named with its words, which it keeps until the ring
// comes round to it again.
class Announcer final : public QObject {
public:
    // The notices are parent's, hidden with it; objectName names them for tests.
    Announcer(QWidget* parent, const QString& objectName);

    void say(const QString& words);
    // Nothing shown: the parent shown again reads no old words.
    void quiet();

private:
    std::vector<QLabel*> ring_;
    std::size_t next_ = 0;
};

// Words of a run of steps (a save's stages) said as NoticePace allows: a step's
// counts (its bytes, which of its files) are shown beside but never said, and
// steps quicker than the pace are said as one. forget() at the end of a run,
// so that the next run's first step is said at once.
class PacedNotice final : public QObject {
public:
    PacedNotice(QWidget* parent, const QString& objectName, std::chrono::milliseconds gap);

    void show(const std::string& words);
    void forget();

private:
    void say(const std::optional<std::string>& words);

    Announcer announcer_;
    NoticePace pace_;
    QTimer due_;
};

} // namespace tessary::design
