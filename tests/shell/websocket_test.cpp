#include "shell/websocket.h"

#include "tests/support/socket_peer/socket_peer.h"

#include <gtest/gtest.h>

#include <cryptopp/sha.h>

#include <random>

namespace {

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

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST(Sha1, GivesTheFipsDigests)
{
    EXPECT_EQ(hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, AgreesWithCryptoppAroundEveryBlockBoundary)
{
    std::mt19937 random(7);
    for (size_t size = 0; size < 300; ++size) {
        std::string text(size, '\0');
        for (char& c : text) {
            c = static_cast<char>(random());
        }
        std::array<std::uint8_t, 20> expected{};
        CryptoPP::SHA1().CalculateDigest(expected.data(),
                                         reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
        ASSERT_EQ(Sha1(text), expected) << "size " << size;
    }
}

TEST(Base64, EncodesTheRfc4648Vectors)
{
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
    const HandshakeAnswer answer =
        answerHandshake(handshakeRequest("http://127.0.0.1:8124"), {"http://127.0.0.1:8124"});
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.text.size(), 129U);
    EXPECT_EQ(answer.text,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(Handshake, ReadsHeaderLinesWithoutCaseAndSpaces)
{
    const std::string request = "GET / HTTP/1.1\r\nX-Origin: http://evil\r\nsec-websocket-key:   abc  \r\n"
                                "ORIGIN:http://127.0.0.1:8124\r\n\r\nOrigin: http://body\r\n";
    EXPECT_EQ(headerValue(request, "Sec-WebSocket-Key"), "abc");
    EXPECT_EQ(headerValue(request, "Origin"), "http://127.0.0.1:8124");
    EXPECT_EQ(headerValue(request, "Host"), "");
    EXPECT_TRUE(isCompleteHandshakeRequest(request));
    EXPECT_FALSE(isCompleteHandshakeRequest("GET / HTTP/1.1\r\nHost: x\r\n"));
}

TEST(Handshake, RefusesOtherOriginsAndRequestsWithoutKey)
{
    const std::vector<std::string> allowed{"http://127.0.0.1:8124", "https://app.example"};
    struct Case {
        std::string request;
        std::string status;
    };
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
    for (const Case& c :
         {Case{R"({"state":"4"})", true, LengthForm::Short, 6},
          Case{R"({"state":"4"})", false, LengthForm::Short, 2},
          Case{payload300, true, LengthForm::Medium16, 8}, Case{payload300, false, LengthForm::Medium16, 4},
          Case{payload200, true, LengthForm::Long64, 14}, Case{"", true, LengthForm::Short, 6}}) {
        const std::string frame = websocketFrame(c.payload, c.masked, c.form) + "trailing";
        Websocket_Request request;
        const FrameResult result = decodeFrame(bytesOf(frame), request);
        ASSERT_EQ(result.status, FrameStatus::Complete) << c.payload.size();
        EXPECT_EQ(result.frameSize, c.headerSize + c.payload.size());
        EXPECT_EQ(request.getText(), c.payload);
        EXPECT_EQ(request.fin, 1);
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
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        ASSERT_EQ(decodeFrame(bytesOf(std::string_view(whole).substr(0, cut)), request).status,
                  FrameStatus::Incomplete)
            << cut;
    }
    EXPECT_EQ(request.getText(), "earlier");  // nothing was copied

    // Lengths beyond the payload buffer, up to the largest 64-bit one.
    std::string huge = "\x81\xff";
    huge += std::string(8, '\xff');
    EXPECT_EQ(decodeFrame(bytesOf(huge), request).status, FrameStatus::TooLarge);
    const std::string tooLong =
        websocketFrame(std::string(Websocket_Request::kPayloadSize, 'y'), true, LengthForm::Medium16);
    EXPECT_EQ(decodeFrame(bytesOf(tooLong), request).status, FrameStatus::TooLarge);
    const std::string longest =
        websocketFrame(std::string(Websocket_Request::kPayloadSize - 1, 'y'), true, LengthForm::Medium16);
    EXPECT_EQ(decodeFrame(bytesOf(longest), request).status, FrameStatus::Complete);
    EXPECT_EQ(request.getText().size(), Websocket_Request::kPayloadSize - 1);
}

TEST(Frames, TextEndsAtTheFirstZeroByte)
{
    Websocket_Request request;
    const std::string frame = websocketFrame(std::string(R"({"state":"4"})") + '\0' + "rest", true);
    ASSERT_EQ(decodeFrame(bytesOf(frame), request).status, FrameStatus::Complete);
    EXPECT_EQ(request.getText(), R"({"state":"4"})");
}

TEST(FrameReader, JoinsSplitFramesAndSeparatesSeveralInOneRead)
{
    const std::string first = websocketFrame("one", true);
    const std::string second = websocketFrame(std::string(300, 't'), true, LengthForm::Medium16);
    const std::string third = websocketFrame("three", false);
    const std::string stream = first + second + third;
    WebsocketFrameReader reader;
    Websocket_Request request;
    std::vector<std::string> texts;
    // Delivered in chunks that cut through headers, mask keys and payloads.
    for (size_t at = 0; at < stream.size(); at += 7) {
        reader.append(bytesOf(std::string_view(stream).substr(at, 7)));
        while (reader.next(request) == FrameStatus::Complete) {
            texts.push_back(request.getText());
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", std::string(300, 't'), "three"}));

    reader.append(bytesOf(stream));
    EXPECT_EQ(reader.next(request), FrameStatus::Complete);
    EXPECT_EQ(reader.next(request), FrameStatus::Complete);
    EXPECT_EQ(reader.next(request), FrameStatus::Complete);
    EXPECT_EQ(reader.next(request), FrameStatus::Incomplete);
}
