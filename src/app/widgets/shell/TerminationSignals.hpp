#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessary {

// SIGTERM and SIGINT turned into a signal on the main thread: the handler only
// writes a byte to a pipe, which a socket notifier reads in the event loop.
// One per process.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessary
