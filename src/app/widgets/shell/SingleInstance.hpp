#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace tessary {

// One running Tessary per user: the first launch listens on a local socket in the
// runtime folder; a later launch hands its files to it and exits.
namespace SingleInstance {

// The socket of this user's running instance ($XDG_RUNTIME_DIR, else the temporary folder).
[[nodiscard]] QString defaultName();

// Bounds of one message, so that a stray client cannot make the instance hold much.
inline constexpr std::size_t maxPaths = 4096;
inline constexpr std::size_t maxPathBytes = 4096;
inline constexpr std::size_t maxMessageBytes = 4 * 1024 * 1024;

// The message a launch sends: a header line, then each absolute path and a NUL.
[[nodiscard]] QByteArray encode(const std::vector<std::filesystem::path>& paths);
// The paths of a message: absent when the header is wrong or a bound is passed;
// paths that are empty, relative or too long are left out.
[[nodiscard]] std::optional<std::vector<std::filesystem::path>> decode(const QByteArray& message);

// Hands the paths to a running instance; false when none answers within the time.
[[nodiscard]] bool forward(const QString& name, const std::vector<std::filesystem::path>& paths, int timeoutMs = 2000);

} // namespace SingleInstance

// The running instance's side: listens and reports each launch's paths. Plain
// local sockets under Qt's socket notifiers: a network library would cost every
// launch more than this whole exchange.
class SingleInstanceServer final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // Listens on the name; a socket left by an instance that is gone is removed
    // first. False when another instance answers there, or listening fails.
    bool listen(const QString& name);

signals:
    // Another launch asked to be this one, with its files (possibly none).
    void launched(const std::vector<std::filesystem::path>& paths);

private:
    struct Client;

    void accept();
    void read(Client* client);
    void drop(Client* client);

    int socket_ = -1;
    std::string path_;
    // The socket file made at the name, told apart from one made there later.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessary
