#pragma once

#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <set>
#include <string>

namespace tessary {

// Tells when a file system is mounted: watches the mount table of this process
// (the kernel marks it with POLLPRI on every change) and fires only for mount
// points that were not there before, so an unmount fires nothing.
class MountWatcher final : public QObject {
    Q_OBJECT

public:
    // mountTable is the file to watch; the process's own table by default.
    explicit MountWatcher(QObject* parent = nullptr, std::string mountTable = "/proc/self/mountinfo");
    ~MountWatcher() override;

    // Reads the table again and fires for every new mount point. Called on each
    // change the kernel reports; tests call it too.
    void tableChanged();

signals:
    void mounted(const QString& mountPoint);

private:
    [[nodiscard]] std::set<std::string> readMountPoints() const;

    std::string mountTable_;
    std::unique_ptr<QFile> watched_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::set<std::string> known_;
};

} // namespace tessary
