/*
 * Converts text between UTF-8, UTF-32 wide strings and code page 936. UTF-8 is decoded and encoded
 * by hand: decodeUtf8 reads one character or one ill-formed subpart at a time, decodeAll loops it
 * over a text, and appendUtf8 writes one code point back. Code page 936 goes through iconv,
 * wrapped in Iconv, whose convert skips and replaces whatever iconv rejects. The UTF-8 to 936
 * direction first decodes to wide text, so ill-formed UTF-8 is already U+FFFD before iconv sees
 * it.
 */
#include "platform/os/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace os {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

struct Decoded {
    char32_t codePoint;
    std::size_t length;  // bytes consumed; at least 1
};

// Decodes the well-formed sequences of Unicode table 3-7; anything else yields U+FFFD over
// the maximal ill-formed subpart, so that one broken character costs one replacement.
Decoded decodeUtf8(std::string_view text, std::size_t position)
{
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(position);
    if (lead < 0x80) {
        return {lead, 1};
    }
    // The second byte gets its own range. E0 needs A0..BF to rule out overlong forms, and ED needs
    // 80..9F to rule out surrogates. F0 needs 90..BF (overlong), and F4 needs 80..8F (above
    // U+10FFFF).
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        // 80..BF are stray continuations, C0 and C1 could only start overlong two-byte forms, and
        // F5..FF would exceed U+10FFFF; each costs one byte.
        return {kReplacement, 1};
    }
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char low = index == 1 ? secondLow : 0x80;
        const unsigned char high = index == 1 ? secondHigh : 0xBF;
        // A failing byte is not consumed, only the index bytes before it. So E2 82 at the text's
        // end gives one U+FFFD of length 2. E0 80 gives U+FFFD of length 1 and then a second
        // U+FFFD for the stray 80.
        if (position + index >= text.size() || byteAt(position + index) < low ||
            byteAt(position + index) > high) {
            return {kReplacement, index};
        }
        // Each continuation adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (byteAt(position + index) & 0x3Fu);
    }
    return {codePoint, length};
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    // Invalid values are replaced before a length is chosen, so every branch below writes a
    // well-formed sequence; U+00E9, for example, becomes C3 A9.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacement;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::wstring decodeAll(std::string_view text)
{
    std::wstring wide;
    // Each step consumes at least one byte, so the wide text never has more characters than the
    // input has bytes.
    wide.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const Decoded decoded = decodeUtf8(text, position);
        wide += static_cast<wchar_t>(decoded.codePoint);
        position += decoded.length;
    }
    return wide;
}

template <typename Text> Text upToFirstZero(Text text)
{
    // Without a zero, find returns npos and substr(0, npos) keeps the whole text.
    return text.substr(0, text.find(typename Text::value_type{0}));
}

// One iconv descriptor per conversion keeps the helpers reentrant.
class Iconv {
public:
    Iconv(const char* to, const char* from)
        : descriptor_(iconv_open(to, from))
    {
        // iconv_open signals failure as (iconv_t)-1. Throwing here means no Iconv ever holds that
        // value, so the destructor can close unconditionally.
        if (descriptor_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::system_error(errno, std::generic_category(),
                                    std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Iconv() { iconv_close(descriptor_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts every unit of the input; a unit that cannot be converted (or is cut off at
    // the end) is skipped and replaced.
    std::string convert(std::string_view input, std::size_t unitSize, std::string_view replacement)
    {
        std::string out;
        char* in = const_cast<char*>(input.data());  // iconv's signature predates const
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            // When the 256-byte buffer fills, iconv fails with E2BIG. What it wrote is appended,
            // and the loop calls again with in and inLeft already advanced past the converted
            // input.
            std::array<char, 256> buffer;
            char* outPointer = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(descriptor_, &in, &inLeft, &outPointer, &outLeft);
            out.append(buffer.data(), outPointer);
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            // Here iconv rejected a unit (EILSEQ) or found it cut off at the end (EINVAL). That is
            // one wchar_t of 4 bytes for the wide input, or 1 byte for 936 input. min keeps a
            // cut-off unit from stepping past inLeft.
            const std::size_t skip = std::min(unitSize, inLeft);
            in += skip;
            inLeft -= skip;
            out += replacement;
        }
        return out;
    }

private:
    iconv_t descriptor_;
};

}  // namespace

std::size_t utf8CharacterLength(std::string_view text, std::size_t position)
{
    return decodeUtf8(text, position).length;
}

std::wstring utf8ToWide(std::string_view text)
{
    return decodeAll(upToFirstZero(text));
}

std::string wideToUtf8(std::wstring_view text)
{
    const std::wstring_view whole = upToFirstZero(text);
    std::string out;
    out.reserve(whole.size() * 3);
    for (const wchar_t character : whole) {
        appendUtf8(out, static_cast<char32_t>(character));
    }
    return out;
}

std::string ansiToUtf8(std::string_view text)
{
    return std::string(text);
}

std::string utf8ToAnsi(std::string_view text)
{
    return std::string(text);
}

std::string utf8ToCp936(std::string_view text)
{
    const std::wstring wide = decodeAll(text);
    // The wide text reaches iconv as raw bytes in the machine's wchar_t layout, which is what the
    // WCHAR_T source name reads.
    const std::string_view units(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    return Iconv("CP936", "WCHAR_T").convert(units, sizeof(wchar_t), "?");
}

std::string cp936ToUtf8(std::string_view text)
{
    // With a unit size of 1, an invalid 936 byte costs one U+FFFD and the following byte is tried
    // as a fresh start.
    return Iconv("UTF-8", "CP936").convert(text, 1, kUtf8Replacement);
}

}  // namespace os
