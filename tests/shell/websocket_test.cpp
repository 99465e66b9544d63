/*
 * Tests the shell's WebSocket code from the bottom up. SHA-1 and Base64 together give the
 * handshake's accept value, followed by the HTTP upgrade answer and its origin check. Then single
 * frames are decoded into a Websocket_Request, and last the message reader joins fragments,
 * answers pings and closes on protocol errors. Frames and requests are built with the
 * websocketFrame and handshakeRequest helpers. The reader tests feed each stream both whole and
 * byte by byte, so a result must not depend on how the bytes arrive.
 */
#include "shell/websocket.h"
#include "shell/websocket_messages.h"

#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

#include <cryptopp/sha.h>

#include <random>

namespace {

// Writes two lowercase hex digits per byte, high nibble first, so 0xA9 becomes "a9" and a 20-byte
// digest becomes 40 characters.
std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// Views the string's bytes without copying, so the span is only valid while the viewed characters
// live; every caller here passes a string that outlives the call.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST(Sha1, GivesTheFipsDigests)
{
    // The one-block "abc", the 56-character two-block input, a million 'a's over many blocks, and
    // empty input, which still hashes one padding block.
    EXPECT_EQ(hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, AgreesWithCryptoppAroundEveryBlockBoundary)
{
    // The fixed seed gives the same bytes on every run. Sizes 0 to 299 cross several 64-byte block
    // edges and the padding edge: a 1-byte marker plus an 8-byte length fit after 55 bytes in one
    // block, while 56 bytes need a second block.
    std::mt19937 random(7);
    for (size_t size = 0; size < 300; ++size) {
        std::string text(size, '\0');
        for (char& c : text) {
            c = static_cast<char>(random());
        }
        std::array<std::uint8_t, 20> expected{};
        CryptoPP::SHA1().CalculateDigest(expected.data(),
                                         reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
        // ASSERT stops at the first size that differs, and the message names that size.
        ASSERT_EQ(Sha1(text), expected) << "size " << size;
    }
}

TEST(Base64, EncodesTheRfc4648Vectors)
{
    // Lengths 0 to 6 cover every remainder mod 3: one leftover byte gives two '=' ("f" to "Zg=="),
    // two leftover bytes give one '=', none give none; the last vector reaches the '/' character
    // through high byte values.
    for (const auto& [plain, encoded] :
         std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                          {"f", "Zg=="},
                                                          {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},
                                                          {"foob", "Zm9vYg=="},
                                                          {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"},
                                                          {"\xff\xfe\xfd", "//79"}}) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded) << plain;
    }
}

TEST(Handshake, AnswersTheRfc6455ExampleWithTheExampleAcceptValueIn129Bytes)
{
    EXPECT_EQ(websocketAcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // The request's origin is the only allowed one, so the answer must accept it.
    const HandshakeAnswer answer =
        answerHandshake(handshakeRequest("http://127.0.0.1:8124"), {"http://127.0.0.1:8124"});
    EXPECT_TRUE(answer.accepted);
    // The exact size of the 101 answer below, with no extra headers.
    EXPECT_EQ(answer.text.size(), 129U);
    EXPECT_EQ(answer.text,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(Handshake, ReadsHeaderLinesWithoutCaseAndSpaces)
{
    // "X-Origin" must not count as "Origin". Names match regardless of case, so
    // "sec-websocket-key" is found. Spaces around a value are trimmed ("   abc  " gives "abc"),
    // and no space after the colon is needed. The "Origin" after the blank line is body and is
    // ignored.
    const std::string request = "GET / HTTP/1.1\r\nX-Origin: http://evil\r\nsec-websocket-key:   abc  \r\n"
                                "ORIGIN:http://127.0.0.1:8124\r\n\r\nOrigin: http://body\r\n";
    EXPECT_EQ(headerValue(request, "Sec-WebSocket-Key"), "abc");
    EXPECT_EQ(headerValue(request, "Origin"), "http://127.0.0.1:8124");
    // A header that is absent reads as an empty string.
    EXPECT_EQ(headerValue(request, "Host"), "");
    EXPECT_TRUE(isCompleteHandshakeRequest(request));
    // A request is complete only once the blank line, "\r\n\r\n", has arrived.
    EXPECT_FALSE(isCompleteHandshakeRequest("GET / HTTP/1.1\r\nHost: x\r\n"));
}

TEST(Handshake, RefusesOtherOriginsAndRequestsWithoutKey)
{
    const std::vector<std::string> allowed{"http://127.0.0.1:8124", "https://app.example"};
    struct Case {
        std::string request;
        std::string status;
    };
    // Origins must equal an allowed entry exactly: another host, an empty origin and an allowed
    // origin with ".evil" appended all get 403. An allowed origin with no Sec-WebSocket-Key gets
    // 400.
    for (const Case& c :
         {Case{handshakeRequest("http://evil.example"), "HTTP/1.1 403 Forbidden\r\n"},
          Case{handshakeRequest(""), "HTTP/1.1 403 Forbidden\r\n"},
          Case{handshakeRequest("http://127.0.0.1:8124.evil"), "HTTP/1.1 403 Forbidden\r\n"},
          Case{"GET / HTTP/1.1\r\nOrigin: https://app.example\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"}}) {
        const HandshakeAnswer answer = answerHandshake(c.request, allowed);
        EXPECT_FALSE(answer.accepted) << c.request;
        EXPECT_TRUE(answer.text.starts_with(c.status)) << answer.text;
    }
    EXPECT_TRUE(answerHandshake(handshakeRequest("https://app.example"), allowed).accepted);
}

TEST(Frames, DecodeMaskedAndUnmaskedInEveryLengthForm)
{
    const std::string payload300(300, 'p');
    const std::string payload200(200, 'q');
    struct Case {
        std::string payload;
        bool masked;
        LengthForm form;
        size_t headerSize;
    };
    // Header size is 2 bytes, plus 2 for the 16-bit length or 8 for the 64-bit one, plus 4 for a
    // mask key. For example, masked Long64 is 2+8+4=14 and unmasked Medium16 is 2+2=4. The
    // 200-byte Long64 case shows a longer length form than needed is accepted, and the empty
    // payload still takes the full 6-byte masked header.
    for (const Case& c :
         {Case{R"({"state":"4"})", true, LengthForm::Short, 6},
          Case{R"({"state":"4"})", false, LengthForm::Short, 2},
          Case{payload300, true, LengthForm::Medium16, 8}, Case{payload300, false, LengthForm::Medium16, 4},
          Case{payload200, true, LengthForm::Long64, 14}, Case{"", true, LengthForm::Short, 6}}) {
        // Bytes after the frame show that frameSize counts only this frame, for example 6+13=19
        // for the masked 13-byte state text.
        const std::string frame = websocketFrame(c.payload, c.masked, c.form) + "trailing";
        Websocket_Request request;
        const FrameResult result = decodeFrame(bytesOf(frame), request);
        ASSERT_EQ(result.status, FrameStatus::Complete) << c.payload.size();
        EXPECT_EQ(result.frameSize, c.headerSize + c.payload.size());
        EXPECT_EQ(request.getText(), c.payload);
        EXPECT_EQ(request.fin, 1);
        // fin 1 with opcode 1 is a complete text frame.
        EXPECT_EQ(request.opcode, 1);
        EXPECT_EQ(request.mask, c.masked ? 1 : 0);
        EXPECT_EQ(request.payloadLength, c.payload.size());
    }
}

TEST(Frames, NeverTrustTheStatedLength)
{
    const std::string whole = websocketFrame(std::string(300, 'x'), true, LengthForm::Medium16);
    Websocket_Request request;
    request.setText("earlier");
    // Every prefix shorter than the frame, including the empty one and cuts inside the header or
    // the mask key, must report Incomplete.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        ASSERT_EQ(decodeFrame(bytesOf(std::string_view(whole).substr(0, cut)), request).status,
                  FrameStatus::Incomplete)
            << cut;
    }
    EXPECT_EQ(request.getText(), "earlier");  // nothing was copied

    // Lengths beyond the payload buffer, up to the largest 64-bit one.
    std::string huge = "\x81\xff";
    // 0x81 and then 0xff set the mask bit and length code 127, followed by eight 0xff length
    // bytes. The decoder must report TooLarge from the header alone rather than waiting for the
    // stated payload.
    huge += std::string(8, '\xff');
    EXPECT_EQ(decodeFrame(bytesOf(huge), request).status, FrameStatus::TooLarge);
    const std::string tooLong =
        websocketFrame(std::string(Websocket_Request::kPayloadSize, 'y'), true, LengthForm::Medium16);
    // This is the boundary: a payload of kPayloadSize bytes is refused, and one byte less is
    // accepted whole.
    EXPECT_EQ(decodeFrame(bytesOf(tooLong), request).status, FrameStatus::TooLarge);
    const std::string longest =
        websocketFrame(std::string(Websocket_Request::kPayloadSize - 1, 'y'), true, LengthForm::Medium16);
    EXPECT_EQ(decodeFrame(bytesOf(longest), request).status, FrameStatus::Complete);
    EXPECT_EQ(request.getText().size(), Websocket_Request::kPayloadSize - 1);
}

TEST(Frames, TextEndsAtTheFirstZeroByte)
{
    Websocket_Request request;
    // The bytes after the zero are still part of the frame, but getText stops at the zero.
    const std::string frame = websocketFrame(std::string(R"({"state":"4"})") + '\0' + "rest", true);
    ASSERT_EQ(decodeFrame(bytesOf(frame), request).status, FrameStatus::Complete);
    EXPECT_EQ(request.getText(), R"({"state":"4"})");
}

namespace {

// A masked frame as browsers send them, with the given first byte (FIN, reserved bits, opcode).
std::string clientFrame(std::uint8_t firstByte, std::string_view payload)
{
    // Payloads under 126 bytes use the short form because 126 and 127 are the codes for the longer
    // length forms.
    return websocketFrame(payload, true, payload.size() < 126 ? LengthForm::Short : LengthForm::Medium16,
                          firstByte);
}

// A step as a line: "message <text>", "answer <hex of the frame>", "close <status>".
std::string describe(const WebsocketStep& step, const Websocket_Request& request)
{
    switch (step.kind) {
    case WebsocketStep::Kind::Message:
        return "message " + request.getText();
    case WebsocketStep::Kind::Answer:
        return "answer " + hex(bytesOf(step.frame));
    case WebsocketStep::Kind::Close:
        // A close frame made of a 2-byte header and a 2-byte status is 4 bytes long, and the
        // status is read high byte first, so 0x03,0xE8 gives 1000. Any other close is printed as
        // hex, so a close with no status shows as "8800".
        if (step.frame.size() == 4) {
            return "close " +
                std::to_string((static_cast<std::uint8_t>(step.frame[2]) << 8) |
                               static_cast<std::uint8_t>(step.frame[3]));
        }
        return "close " + hex(bytesOf(step.frame));
    case WebsocketStep::Kind::NeedMore:
        break;
    }
    return "need more";
}

// Every step of the stream, delivered in appends of `chunk` bytes.
std::vector<std::string> stepsOf(const std::string& stream, std::size_t chunk)
{
    // One reader and one request last through the whole stream, so fragments and reading state
    // carry across appends.
    WebsocketMessageReader reader;
    Websocket_Request request;
    std::vector<std::string> steps;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        reader.append(bytesOf(std::string_view(stream).substr(at, chunk)));
        // Drains every step the bytes so far allow, stopping at NeedMore before the next chunk is
        // appended.
        for (WebsocketStep step = reader.next(request); step.kind != WebsocketStep::Kind::NeedMore;
             step = reader.next(request)) {
            steps.push_back(describe(step, request));
        }
    }
    return steps;
}

}  // namespace

TEST(WebsocketMessages, FollowTheProtocolForEveryFrameSequence)
{
    const std::string a1000(1000, 'a');
    const std::string b1047(1047, 'b');
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        std::vector<std::string> steps;
    };
    // In each first byte the high bit is FIN and the low nibble is the opcode: 0x01 is unfinished
    // text, 0x00 and 0x80 are continuations, 0x89 is a ping, 0x8A a pong, 0x88 a close and 0x82
    // binary, and 0xC1 sets a reserved bit. Frames after a close ("late") yield no step. The
    // 1000+1047 bytes of the fragment cases give 2047 bytes accepted and 2048 refused.
    const std::vector<Case> cases{
        {"fragments are joined",
         {clientFrame(0x01, R"({"sta)"), clientFrame(0x00, R"(te":)"), clientFrame(0x80, R"("4"})")},
         {R"(message {"state":"4"})"}},
        {"a ping between fragments is answered at once",
         {clientFrame(0x01, "ab"), clientFrame(0x89, "hi"), clientFrame(0x80, "cd")},
         {"answer 8a026869", "message abcd"}},
        {"a pong answers nothing", {clientFrame(0x8A, "x"), clientFrame(0x81, "after")}, {"message after"}},
        {"several messages in a row",
         {clientFrame(0x81, "one"), clientFrame(0x81, "two")},
         {"message one", "message two"}},
        {"a text ends at its first zero byte",
         {clientFrame(0x01, std::string("ab\0c", 4)), clientFrame(0x80, "d")},
         {"message ab"}},
        {"a close is answered with its status and ends reading",
         {clientFrame(0x88,
                      "\x03\xe8"
                      "bye"),
          clientFrame(0x81, "late")},
         {"close 1000"}},
        {"an application's close status is echoed", {clientFrame(0x88, "\x0f\xa0")}, {"close 4000"}},
        {"a close without status is answered without", {clientFrame(0x88, "")}, {"close 8800"}},
        {"a close status no peer may send", {clientFrame(0x88, "\x03\xed")}, {"close 1002"}},
        {"a close with one byte of status", {clientFrame(0x88, "\x03")}, {"close 1002"}},
        {"a binary frame", {clientFrame(0x82, "ab"), clientFrame(0x81, "late")}, {"close 1003"}},
        {"an unmasked frame", {websocketFrame("x", false)}, {"close 1002"}},
        {"a reserved bit", {clientFrame(0xC1, "x")}, {"close 1002"}},
        {"an unknown opcode", {clientFrame(0x83, "x")}, {"close 1002"}},
        {"a continuation outside a message", {clientFrame(0x80, "x")}, {"close 1002"}},
        {"a new text before the last fragment",
         {clientFrame(0x01, "a"), clientFrame(0x81, "b")},
         {"close 1002"}},
        {"a fragmented ping", {clientFrame(0x09, "x")}, {"close 1002"}},
        {"a ping longer than 125 bytes", {clientFrame(0x89, std::string(126, 'p'))}, {"close 1002"}},
        {"fragments up to the payload limit",
         {clientFrame(0x01, a1000), clientFrame(0x80, b1047)},
         {"message " + a1000 + b1047}},
        {"fragments beyond the payload limit",
         {clientFrame(0x01, a1000), clientFrame(0x80, b1047 + "b")},
         {"close 1009"}},
        {"one frame beyond the payload buffer", {clientFrame(0x81, std::string(2048, 'c'))}, {"close 1009"}},
    };
    for (const Case& c : cases) {
        std::string stream;
        for (const std::string& frame : c.frames) {
            stream += frame;
        }
        EXPECT_EQ(stepsOf(stream, stream.size()), c.steps) << c.what << ", all at once";
        // One-byte chunks make every frame arrive split at every possible point.
        EXPECT_EQ(stepsOf(stream, 1), c.steps) << c.what << ", byte by byte";
    }
}
