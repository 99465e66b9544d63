/*
 * Sends one text message to a WebSocket server over a blocking IPv4 connection, then closes.
 * sendWebSocketText connects, performs the HTTP upgrade handshake with a random key, and checks
 * the server's reply against acceptKey. It then writes a masked text frame and a masked close
 * frame built by maskedFrame. Each failing step returns a description instead of throwing, and an
 * empty string means the message was sent.
 */
#include "standin/internal/websocket_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "standin/internal/base64.h"

namespace {

// Owns a TCP socket descriptor and closes it on scope exit. A failed socket() leaves the
// descriptor negative, which the caller checks.
class Socket {
public:
    Socket()
        : descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE, and a zero count is treated as failure.
bool sendAll(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// A client frame: FIN, the opcode, the mask bit with the length, the mask, the masked payload.
std::string maskedFrame(unsigned char opcode, const std::string& payload)
{
    // Client frames are masked with four fresh random bytes, and the receiver undoes the mask with
    // the same XOR.
    std::array<unsigned char, 4> mask{};
    RAND_bytes(mask.data(), static_cast<int>(mask.size()));
    std::string frame;
    frame.push_back(static_cast<char>(0x80 | opcode));
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(0x80 | payload.size()));
    } else {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>((payload.size() >> 8) & 0xff));
        frame.push_back(static_cast<char>(payload.size() & 0xff));
    }
    frame.append(reinterpret_cast<const char*>(mask.data()), mask.size());
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    }
    return frame;
}

std::string acceptKey(const std::string& key)
{
    // The server must answer with the base64 SHA-1 of the key joined to the protocol's fixed GUID,
    // so computing it here lets the reply be checked.
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return base64Encode(std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace

std::string sendWebSocketText(const std::string& host, int port, const std::string& origin,
                              const std::string& message)
{
    // Above 0xffff bytes the length would not fit the two-byte field that maskedFrame writes.
    if (message.size() > 0xffff) {
        return "message too long";
    }
    const Socket socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // host must be a numeric IPv4 address, because inet_pton does no name lookup.
    if (socket.get() < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        return "bad address " + host;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return "cannot connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    }
    // A five-second receive timeout makes a silent server fail the handshake read instead of
    // blocking.
    timeval timeout{5, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::array<unsigned char, 16> nonce{};
    RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
    const std::string key =
        base64Encode(std::string(reinterpret_cast<const char*>(nonce.data()), nonce.size()));
    const std::string request = "GET / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
        "\r\nSec-WebSocket-Version: 13\r\nOrigin: " + origin + "\r\n\r\n";
    if (!sendAll(socket.get(), request)) {
        return "cannot send the handshake";
    }
    std::string answer;
    char buffer[1024];
    // Reads until the blank line that ends the headers, or until 16384 bytes; after that, the
    // checks below run on whatever arrived.
    while (answer.find("\r\n\r\n") == std::string::npos && answer.size() < 16384) {
        const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (count <= 0) {
            return "the handshake got no answer";
        }
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    // The status line must be a 101, and the expected accept value must appear somewhere in the
    // answer. The error message quotes only the first line.
    if (answer.rfind("HTTP/1.1 101", 0) != 0 || answer.find(acceptKey(key)) == std::string::npos) {
        return "the handshake was refused: " + answer.substr(0, answer.find("\r\n"));
    }
    if (!sendAll(socket.get(), maskedFrame(0x1, message))) {
        return "cannot send the message";
    }
    // The peer reads one frame a read: give it the message alone before the close frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The send result of the close frame is ignored, since the message has already gone out.
    sendAll(socket.get(), maskedFrame(0x8, std::string("\x03\xe8", 2)));
    return {};
}
