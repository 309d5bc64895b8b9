/*
 * Owns one IPv4 datagram descriptor and passes it on when the object moves. The value -1 marks an
 * object that owns nothing, and each close is guarded by it, so a descriptor is closed once. On
 * such an object the system calls fail, and the methods report that as false or absent.
 */
#include "Platform/UDPSocket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tessary {

std::optional<UDPSocket> UDPSocket::open() {
    // SOCK_CLOEXEC keeps the descriptor from being inherited by a program this process executes.
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0) return std::nullopt;
    return UDPSocket(descriptor);
}

UDPSocket::UDPSocket(UDPSocket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

UDPSocket& UDPSocket::operator=(UDPSocket&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor and go on
    // holding its number.
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

UDPSocket::~UDPSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool UDPSocket::allowBroadcast() {
    const int on = 1;
    return ::setsockopt(descriptor_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool UDPSocket::setReceiveTimeout(std::chrono::microseconds timeout) {
    // Zero would mean "wait for ever".
    const auto wait = std::max(timeout, std::chrono::microseconds(1));
    timeval value{};
    // The wait is split into whole seconds and the rest: 1'500'000 microseconds become 1 second
    // and 500'000.
    value.tv_sec = static_cast<time_t>(wait.count() / 1'000'000);
    value.tv_usec = static_cast<suseconds_t>(wait.count() % 1'000'000);
    return ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) == 0;
}

bool UDPSocket::sendTo(std::string_view ipv4Address, std::uint16_t port, ByteView bytes) {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    // inet_pton reads up to a terminating zero, which a string_view does not promise, hence the
    // copy.
    const std::string text(ipv4Address);
    if (::inet_pton(AF_INET, text.c_str(), &destination.sin_addr) != 1) return false;
    const ssize_t sent = ::sendto(descriptor_, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    return sent == static_cast<ssize_t>(bytes.size());
}

std::optional<UDPSocket::Datagram> UDPSocket::receive(std::size_t maxBytes) {
    Datagram datagram;
    // The buffer must have its full size before the call. A longer datagram is cut to it and the
    // remainder is lost, not kept for the next receive.
    datagram.bytes.resize(maxBytes);
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t received = ::recvfrom(descriptor_, datagram.bytes.data(), datagram.bytes.size(), 0,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
    // Zero is no failure here: an empty datagram is valid and comes back with no bytes.
    if (received < 0 || sender.sin_family != AF_INET) return std::nullopt;
    datagram.bytes.resize(static_cast<std::size_t>(received));
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text) == nullptr) return std::nullopt;
    datagram.senderAddress = text;
    datagram.senderPort = ntohs(sender.sin_port);
    return datagram;
}

} // namespace tessary
