/*
 * Keeps the process-wide count of open sockets under a mutex. It gives ScoketComm's subclasses
 * address lookup, plus socket open, adopt and close calls that move the count. Each failure path
 * writes a state code into mState before returning.
 */
#include "shell/scoket_comm.h"

#include <arpa/inet.h>
#include <array>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct SocketCount {
    std::mutex mutex;
    int count = 0;
};

SocketCount& socketCounter()
{
    static SocketCount counter;
    return counter;
}

// Adds change under the lock and returns the new total, so a change of 0 just reads the count.
int changeSocketCount(int change)
{
    SocketCount& counter = socketCounter();
    const std::lock_guard lock(counter.mutex);
    counter.count += change;
    return counter.count;
}

struct AddressListFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

int ScoketComm::socketCount()
{
    return changeSocketCount(0);
}

std::optional<std::string> ScoketComm::resolveHost(const char* host)
{
    std::array<char, 256> localName{};
    if (host == nullptr) {
        // Passing one byte less than the buffer keeps its last, zero-initialised byte as a
        // terminator even when the name is cut short.
        if (::gethostname(localName.data(), localName.size() - 1) != 0) {
            mState = kScoketHostNotFound;
            return std::nullopt;
        }
        host = localName.data();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        mState = kScoketHostNotFound;
        return std::nullopt;
    }
    // From here the list is freed on every return. Only its first entry is used, and the AF_INET
    // hint makes that entry's address a sockaddr_in.
    const std::unique_ptr<addrinfo, AddressListFree> list(found);
    std::array<char, INET_ADDRSTRLEN> dotted{};
    const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, dotted.data(), dotted.size()) == nullptr) {
        mState = kScoketHostNotFound;
        return std::nullopt;
    }
    return std::string(dotted.data());
}

bool ScoketComm::makeAddress(sockaddr_in& address, std::uint16_t port, const char* host, bool resolve)
{
    std::string dotted;
    if (host == nullptr || resolve) {
        auto resolved = resolveHost(host);
        if (!resolved) {
            return false;
        }
        dotted = std::move(*resolved);
    } else {
        dotted = host;
    }
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted address, so a name passed without resolve fails
    // here with state 11.
    if (::inet_pton(AF_INET, dotted.c_str(), &address.sin_addr) != 1) {
        mState = kScoketHostNotFound;
        return false;
    }
    return true;
}

SocketHandle ScoketComm::openSocket()
{
    const SocketHandle socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket != kNoSocket) {
        mInstanceNumber = changeSocketCount(1);
    }
    return socket;
}

void ScoketComm::adoptSocket(SocketHandle socket)
{
    if (socket != kNoSocket) {
        mInstanceNumber = changeSocketCount(1);
    }
}

void ScoketComm::closeSocket(SocketHandle& socket)
{
    if (socket == kNoSocket) {
        return;
    }
    ::close(socket);
    // Resetting the handle makes a second close a no-op, so the count never drops twice for one
    // socket.
    socket = kNoSocket;
    mInstanceNumber = changeSocketCount(-1);
}
