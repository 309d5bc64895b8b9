/*
 * Runs a loopback UDP service on one background thread. The constructor binds the socket and
 * learns its port before starting the thread, which then polls, records each datagram and sends
 * the replies to its sender. Only the record of datagrams needs the mutex; stopping goes through
 * an atomic flag.
 */
#include "support/UDPResponder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace tessary::testing {

UDPResponder::UDPResponder(std::vector<std::string> replies) : replies_(std::move(replies)) {
    descriptor_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor_ < 0) throw std::runtime_error("the UDP responder found no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free one, which getsockname then reads back.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(descriptor_);
        // The destructor does not run when a constructor throws, hence the close just before.
        throw std::runtime_error("the UDP responder found no port on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

UDPResponder::~UDPResponder() {
    // The flag must come before the join, which would otherwise never return, and the descriptor
    // stays open until the thread has finished with it.
    stopping_ = true;
    thread_.join();
    ::close(descriptor_);
}

std::vector<std::string> UDPResponder::received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

void UDPResponder::serve() {
    std::vector<char> buffer(65'536);
    while (!stopping_) {
        pollfd waiting{.fd = descriptor_, .events = POLLIN, .revents = 0};
        // Short waits, so that the responder stops soon after it is dropped.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t count = ::recvfrom(descriptor_, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&sender), &length);
        if (count < 0) continue;
        {
            const std::lock_guard lock(mutex_);
            // Recorded before answering, so a client holding a reply will find its datagram in
            // received(). An empty datagram is kept as an empty string.
            received_.emplace_back(buffer.data(), static_cast<std::size_t>(count));
        }
        for (const auto& reply : replies_) {
            (void)::sendto(descriptor_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&sender),
                           length);
        }
    }
}

} // namespace tessary::testing
