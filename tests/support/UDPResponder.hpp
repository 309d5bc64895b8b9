#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessary::testing {

// A UDP service on 127.0.0.1 at a port of its own that answers every datagram
// it receives with the given replies, each as a datagram of its own, in order.
// Stops when it goes.
class UDPResponder {
public:
    explicit UDPResponder(std::vector<std::string> replies);
    ~UDPResponder();
    UDPResponder(const UDPResponder&) = delete;
    UDPResponder& operator=(const UDPResponder&) = delete;

    [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
    // The datagrams received so far, in order.
    [[nodiscard]] std::vector<std::string> received() const;

private:
    void serve();

    std::vector<std::string> replies_;
    int descriptor_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

} // namespace tessary::testing
