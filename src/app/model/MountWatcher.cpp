#include "model/MountWatcher.hpp"

#include <QFile>


namespace tessary {

namespace {

// The mount table escapes space, tab, newline and backslash as octal.
std::string unescaped(const QByteArray& field) {
    std::string text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                text.push_back(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        text.push_back(field[i]);
    }
    return text;
}

} // namespace

MountWatcher::MountWatcher(QObject* parent, std::string mountTable)
    : QObject(parent), mountTable_(std::move(mountTable)) {
    known_ = readMountPoints();
    watched_ = std::make_unique<QFile>(QString::fromStdString(mountTable_));
    if (watched_->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // The table reports a change as an exceptional condition (POLLPRI).
        notifier_ = std::make_unique<QSocketNotifier>(watched_->handle(), QSocketNotifier::Exception);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            // The kernel keeps signalling until the table is read again through this handle.
            watched_->seek(0);
            (void)watched_->readAll();
            tableChanged();
        });
    }
}

MountWatcher::~MountWatcher() { notifier_.reset(); }

std::set<std::string> MountWatcher::readMountPoints() const {
    std::set<std::string> points;
    QFile file(QString::fromStdString(mountTable_));
    if (!file.open(QIODevice::ReadOnly)) {
        return points;
    }
    // Read whole: the table has no size, so it is read to its end.
    const QByteArray table = file.readAll();
    for (const QByteArray& line : table.split('\n')) {
        // mount ID, parent ID, major:minor, root, mount point, …
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4) {
            points.insert(unescaped(fields[4]));
        }
    }
    return points;
}

void MountWatcher::tableChanged() {
    std::set<std::string> now = readMountPoints();
    for (const auto& point : now) {
        if (!known_.contains(point)) {
            emit mounted(QString::fromStdString(point));
        }
    }
    known_ = std::move(now);
}

} // namespace tessary
