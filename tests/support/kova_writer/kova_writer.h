// Writes .kova staff files: cells with their properties, children and end records, sections
// with their marks, and the file around them. The tests build their inputs with it, and the
// demo songs are written with it; raw pieces let a test write what a broken writer would.
// Values the format cannot hold (a property value over 255 bytes, over 255 sections) throw
// std::length_error: they are mistakes in the caller, not data to pass on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovawriter {

using Bytes = std::vector<std::uint8_t>;

// Encodings every record uses.
void appendVarLen(Bytes& out, std::uint64_t value);
void appendBigEndian(Bytes& out, std::uint64_t value, std::size_t size);

// A signed decimal as the format holds it: the fraction digits carry no leading zero (25 is
// .25, 5 is .5), so no value between 0 and .1 other than 0 can be written.
struct Decimal {
    bool negative = false;
    std::uint64_t integer = 0;
    std::uint64_t digits = 0;

    // The nearest value the format holds with at most four fraction digits.
    static Decimal nearest(double value);
    double value() const;
};

struct Point {
    Decimal x;
    Decimal y;
};

struct FractionValue {
    int whole = 0;
    int numerator = 0;
    int denominator = 1;
};

// One property record as written; type 0xEF is written without a length or value.
struct Property {
    std::uint8_t type = 0;
    Bytes value;
};

// The record that closes a body. A flag of 1 counts only when some trailing byte follows it.
struct EndRecord {
    std::uint8_t flag = 0;
    Bytes trailing;  // bytes after the flag; the reader ignores them
};

struct Cell {
    std::uint64_t startTick = 0;
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;

    // Properties, written in type order when set.
    std::optional<std::uint64_t> endTick;        // 1
    std::optional<FractionValue> startFraction;  // 2
    std::optional<FractionValue> endFraction;    // 3
    std::optional<Point> position;               // 4
    std::optional<Point> anchorPoint;            // 5
    std::optional<Point> scale;                  // 6
    std::optional<Point> skew;                   // 7
    std::optional<Point> contentSize;            // 8: width, height
    std::optional<Decimal> rotation;             // 9
    std::optional<bool> visible;                 // 10
    std::optional<std::uint32_t> value2;         // 11
    std::optional<std::uint32_t> value3;         // 12
    std::optional<std::uint32_t> value4;         // 13
    std::optional<std::string> key;              // 15
    std::optional<std::string> name;             // 16
    std::optional<Bytes> bytes;                  // 17
    std::vector<Property> extraProperties;       // written after the typed ones

    std::vector<Cell> children;  // after the properties
    Bytes extraBody;             // raw bytes after the children
    // Last. Without it the body just runs out, and the format then drops the last child.
    std::optional<EndRecord> end = EndRecord{};

    Bytes body() const;
    Bytes encode() const;  // the whole record, from its 0xF0 byte
};

class Section {
public:
    // The usual section: the list-selecting mark, the root cells, the end mark.
    static Section of(const std::vector<Cell>& roots);

    Section& mark(std::uint8_t type);  // 0xFF, a zero delta, the type; type 0 adds two zero bytes
    Section& selectList() { return mark(0x00); }
    Section& close() { return mark(0x2F); }
    Section& cell(const Cell& cell);
    Section& raw(const Bytes& bytes);

    const Bytes& payload() const { return m_payload; }
    Bytes encode() const;  // "KVS", the 8-byte length, the payload

private:
    Bytes m_payload;
};

// "KVT", six zero bytes, the section count (at most 255), then the sections.
Bytes encodeFile(const std::vector<Section>& sections);
// The usual song: a treble and a bass section.
Bytes encodeGrandStaff(const std::vector<Cell>& treble, const std::vector<Cell>& bass);
bool writeFile(const std::string& path, const Bytes& bytes);  // false when it cannot be written

// Byte offsets that tests patch: the first section's payload starts after both heads.
inline constexpr std::size_t kFileHeaderSize = 10;
inline constexpr std::size_t kSectionHeadSize = 11;

}  // namespace kovawriter
