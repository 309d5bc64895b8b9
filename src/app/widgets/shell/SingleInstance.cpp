#include "widgets/shell/SingleInstance.hpp"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tessary {
namespace {

constexpr char header[] = "TESSARY-OPEN 1\n";
// A client that sends nothing more for this long is dropped.
constexpr int readTimeoutMs = 5000;

// The address of a socket path; absent when the path does not fit.
std::optional<sockaddr_un> addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

} // namespace

namespace SingleInstance {

// Not file-local: SingleInstanceServer::Client, declared in the header, holds one.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace SingleInstance

namespace {

using SingleInstance::Descriptor;

// Waits until the descriptor is ready for the events or the deadline passes.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A connected, non-blocking socket to the name, within the time; -1 when nobody answers.
int connectTo(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    const auto address = addressOf(path);
    if (!address) {
        return -1;
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        return -1;
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        // A listener whose queue is full answers later.
        if (errno != EINPROGRESS && errno != EAGAIN) {
            return -1;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (!waitFor(fd.get(), POLLOUT, deadline) ||
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            return -1;
        }
    }
    return fd.release();
}

} // namespace

namespace SingleInstance {

QString defaultName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return folder + QStringLiteral("/tessary-%1.socket").arg(getuid());
}

QByteArray encode(const std::vector<std::filesystem::path>& paths) {
    QByteArray message(header);
    for (const auto& path : paths) {
        message.append(path.native().data(), static_cast<qsizetype>(path.native().size()));
        message.append('\0');
    }
    return message;
}

std::optional<std::vector<std::filesystem::path>> decode(const QByteArray& message) {
    if (!message.startsWith(header) || static_cast<std::size_t>(message.size()) > maxMessageBytes) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    qsizetype start = static_cast<qsizetype>(sizeof(header) - 1);
    while (start < message.size()) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0) {
            return std::nullopt; // cut short
        }
        const std::string path(message.constData() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
        if (path.empty() || path.front() != '/' || path.size() > maxPathBytes) {
            continue;
        }
        if (paths.size() == maxPaths) {
            return std::nullopt;
        }
        paths.emplace_back(path);
    }
    return paths;
}

bool forward(const QString& name, const std::vector<std::filesystem::path>& paths, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const Descriptor fd(connectTo(QFile::encodeName(name).toStdString(), deadline));
    if (fd.get() < 0) {
        return false;
    }
    const QByteArray message = encode(paths);
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t written =
            ::send(fd.get(), message.constData() + sent, static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    // Closing is the end of the message: the instance reads what was sent, then the end.
    return true;
}

} // namespace SingleInstance

// One launch being read: what it sent so far, and the time it has left. The
// server owns it as a child, which goes once it is dropped.
struct SingleInstanceServer::Client final : QObject {
    Descriptor fd;
    QSocketNotifier notifier;
    QTimer timeout;
    QByteArray message;

    Client(int descriptor, QObject* server)
        : QObject(server), fd(descriptor), notifier(descriptor, QSocketNotifier::Read) {}
};

SingleInstanceServer::SingleInstanceServer(QObject* parent) : QObject(parent) {}

SingleInstanceServer::~SingleInstanceServer() {
    delete notifier_;
    if (socket_ < 0) {
        return;
    }
    // The name is ours to remove only while it still is our socket file: a later
    // instance may have taken it over.
    struct stat named {};
    if (::stat(path_.c_str(), &named) == 0 && named.st_ino == inode_ && named.st_dev == device_) {
        ::unlink(path_.c_str());
    }
    ::close(socket_);
}

bool SingleInstanceServer::listen(const QString& name) {
    if (socket_ >= 0) {
        return false;
    }
    const std::string path = QFile::encodeName(name).toStdString();
    // Someone answering there is a running instance; a socket nobody answers is
    // what a crashed instance left behind.
    if (const Descriptor probe(connectTo(path, std::chrono::steady_clock::now() + std::chrono::milliseconds(500)));
        probe.get() >= 0) {
        return false;
    }
    // Made aside, closed to other users, then renamed over the name, so that no
    // one else ever reaches it and a half-made socket is never found there.
    const std::string aside = path + ".new-" + std::to_string(::getpid());
    const auto address = addressOf(aside);
    if (!address) {
        return false;
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        return false;
    }
    ::unlink(aside.c_str());
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return false;
    }
    if (::chmod(aside.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), SOMAXCONN) != 0 ||
        ::rename(aside.c_str(), path.c_str()) != 0) {
        ::unlink(aside.c_str());
        return false;
    }
    struct stat made {};
    if (::stat(path.c_str(), &made) == 0) {
        device_ = made.st_dev;
        inode_ = made.st_ino;
    }
    socket_ = fd.release();
    path_ = path;
    notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstanceServer::accept);
    return true;
}

void SingleInstanceServer::accept() {
    for (;;) {
        const int descriptor = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // none left (or none to take now): the notifier calls again
        }
        auto* client = new Client(descriptor, this);
        connect(&client->notifier, &QSocketNotifier::activated, this, [this, client] { read(client); });
        client->timeout.setSingleShot(true);
        connect(&client->timeout, &QTimer::timeout, this, [this, client] { drop(client); });
        client->timeout.start(readTimeoutMs);
    }
}

void SingleInstanceServer::read(Client* client) {
    char bytes[16384];
    for (;;) {
        const ssize_t got = ::recv(client->fd.get(), bytes, sizeof bytes, 0);
        if (got > 0) {
            client->message.append(bytes, got);
            if (static_cast<std::size_t>(client->message.size()) > SingleInstance::maxMessageBytes) {
                drop(client);
                return;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return; // more to come
        }
        // The end of the message (or a broken connection: what arrived is judged as it is).
        std::optional<std::vector<std::filesystem::path>> paths = SingleInstance::decode(client->message);
        drop(client);
        if (paths) {
            emit launched(*paths);
        }
        return;
    }
}

void SingleInstanceServer::drop(Client* client) {
    // Called from the client's own notifier or timer: it is deleted once control is back in the loop.
    client->notifier.setEnabled(false);
    client->timeout.stop();
    client->deleteLater();
}

} // namespace tessary
