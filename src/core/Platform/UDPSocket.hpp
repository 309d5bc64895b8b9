#pragma once

#include "Platform/Base64.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// One IPv4 datagram socket (POSIX), closed when the object goes. Sends and
// receives block their thread: use it on a worker thread.
class UDPSocket {
public:
    // One datagram received and who sent it.
    struct Datagram {
        Bytes bytes;
        // Dotted IPv4 text, such as "192.168.1.20".
        std::string senderAddress;
        std::uint16_t senderPort = 0;
    };

    // A new socket, bound to no address of its own (the system picks a port at the
    // first send); absent when the system gives none.
    [[nodiscard]] static std::optional<UDPSocket> open();

    UDPSocket(UDPSocket&& other) noexcept;
    UDPSocket& operator=(UDPSocket&& other) noexcept;
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;
    ~UDPSocket();

    // Lets sends reach broadcast addresses (SO_BROADCAST); false when refused.
    bool allowBroadcast();
    // The longest one receive waits (SO_RCVTIMEO); false when refused.
    bool setReceiveTimeout(std::chrono::microseconds timeout);

    // Sends the bytes as one datagram to a dotted IPv4 address and a port; false
    // when the address is no IPv4 address or the system refuses the send.
    bool sendTo(std::string_view ipv4Address, std::uint16_t port, ByteView bytes);

    // Waits for one datagram, of which at most maxBytes are kept; absent when the
    // wait timed out, was interrupted or failed.
    [[nodiscard]] std::optional<Datagram> receive(std::size_t maxBytes);

private:
    explicit UDPSocket(int descriptor) noexcept : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

} // namespace tessary
