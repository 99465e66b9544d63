/*
 * Encodes test files in a binary layout: a file header with a one-byte section count, then
 * sections, each a 'KVS' tag, an 8-byte big-endian payload length and a payload of marks and cell
 * records. A cell record holds its start tick, kind, subId and a 6-byte body length, then a body
 * of properties, nested child records, extra bytes and an optional end record, so encode and body
 * recurse through the children. Numbers are written with appendVarLen or appendBigEndian.
 */
#include "tests/support/kova_writer/kova_writer.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace kovawriter {

namespace {

void appendDecimal(Bytes& out, const Decimal& decimal)
{
    // The sign byte is 0 for a negative value and 1 otherwise.
    out.push_back(decimal.negative ? 0 : 1);
    appendVarLen(out, decimal.integer);
    appendVarLen(out, decimal.digits);
}

Property varLenProperty(std::uint8_t type, std::uint64_t value)
{
    Property property{type, {}};
    appendVarLen(property.value, value);
    return property;
}

Property fractionProperty(std::uint8_t type, const FractionValue& fraction)
{
    Property property{type, {}};
    // Negative parts are cast to uint32, so -1 is written as the varlen of 4294967295.
    for (const int number : {fraction.whole, fraction.numerator, fraction.denominator})
        appendVarLen(property.value, static_cast<std::uint32_t>(number));
    return property;
}

Property pointProperty(std::uint8_t type, const Point& point)
{
    Property property{type, {}};
    appendDecimal(property.value, point.x);
    appendDecimal(property.value, point.y);
    return property;
}

Property bytesProperty(std::uint8_t type, const Bytes& value)
{
    // The length is written as a single byte, hence the 255 limit.
    if (value.size() > 255)
        throw std::length_error("a property value holds at most 255 bytes");
    return Property{type, value};
}

Property textProperty(std::uint8_t type, const std::string& text)
{
    return bytesProperty(type, Bytes(text.begin(), text.end()));
}

void appendProperty(Bytes& out, const Property& property)
{
    out.push_back(0xF2);
    out.push_back(property.type);
    // Type 0xEF is written as the marker and type alone, and its value is dropped.
    if (property.type == 0xEF)
        return;
    out.push_back(static_cast<std::uint8_t>(property.value.size()));
    out.insert(out.end(), property.value.begin(), property.value.end());
}

}  // namespace

void appendVarLen(Bytes& out, std::uint64_t value)
{
    // Seven bits go into each byte, most significant group first, with the high bit set on every
    // byte but the last. For 300 the groups are 0x2C, then 0x82, written reversed as 0x82 0x2C;
    // zero gives the single byte 0x00.
    Bytes groups{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0)
        groups.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

void appendBigEndian(Bytes& out, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = size; i > 0; --i)
        out.push_back(static_cast<std::uint8_t>(i > 8 ? 0 : value >> (8 * (i - 1))));
}

Decimal Decimal::nearest(double value)
{
    // Rounds to four decimal places: 1.25 gives 12500, so integer 1 and digits 2500, which are
    // trimmed below to 25. A negative value that rounds to zero loses its sign.
    const auto scaled = static_cast<std::uint64_t>(std::llround(std::fabs(value) * 10000.0));
    Decimal decimal{value < 0.0 && scaled != 0, scaled / 10000, scaled % 10000};
    // For example, 1.05 gives digits 500, which become 1, so the value written is 1.1.
    if (decimal.digits != 0 && decimal.digits < 1000)  // below .1: only 0 or .1 can be written
        decimal.digits = decimal.digits < 500 ? 0 : 1;
    while (decimal.digits != 0 && decimal.digits % 10 == 0)
        decimal.digits /= 10;
    return decimal;
}

double Decimal::value() const
{
    // digits is divided by ten until it falls below one, so 25 reads as .25 and 5 as .5.
    double fraction = static_cast<double>(digits);
    while (fraction >= 1.0)
        fraction /= 10.0;
    const double magnitude = static_cast<double>(integer) + fraction;
    return negative ? -magnitude : magnitude;
}

Bytes Cell::body() const
{
    std::vector<Property> properties;
    if (endTick)
        properties.push_back(varLenProperty(1, *endTick));
    if (startFraction)
        properties.push_back(fractionProperty(2, *startFraction));
    if (endFraction)
        properties.push_back(fractionProperty(3, *endFraction));
    // The points are written in type order 4 to 8, each only when set. All properties come in
    // ascending type, with the extra properties last.
    const std::pair<std::uint8_t, const std::optional<Point>*> points[] = {
        {4, &position}, {5, &anchorPoint}, {6, &scale}, {7, &skew}, {8, &contentSize}};
    for (const auto& [type, point] : points) {
        if (*point)
            properties.push_back(pointProperty(type, **point));
    }
    if (rotation) {
        Property property{9, {}};
        appendDecimal(property.value, *rotation);
        properties.push_back(property);
    }
    if (visible)
        properties.push_back(Property{10, {static_cast<std::uint8_t>(*visible ? 1 : 0)}});
    if (value2) {
        Property property{11, {}};
        appendBigEndian(property.value, *value2, 4);
        properties.push_back(property);
    }
    if (value3)
        properties.push_back(varLenProperty(12, *value3));
    if (value4)
        properties.push_back(varLenProperty(13, *value4));
    if (key)
        properties.push_back(textProperty(15, *key));
    if (name)
        properties.push_back(textProperty(16, *name));
    if (bytes)
        properties.push_back(bytesProperty(17, *bytes));
    properties.insert(properties.end(), extraProperties.begin(), extraProperties.end());

    Bytes out;
    for (const Property& property : properties)
        appendProperty(out, property);
    for (const Cell& child : children) {
        // Each child is encoded as a whole record, so nesting recurses to any depth within this
        // body.
        const Bytes record = child.encode();
        out.insert(out.end(), record.begin(), record.end());
    }
    out.insert(out.end(), extraBody.begin(), extraBody.end());
    // The end record is 0xF1 0x00, then the flag byte, then the trailing bytes as given.
    if (end) {
        out.push_back(0xF1);
        out.push_back(0x00);
        out.push_back(end->flag);
        out.insert(out.end(), end->trailing.begin(), end->trailing.end());
    }
    return out;
}

Bytes Cell::encode() const
{
    const Bytes content = body();
    Bytes out{0xF0};
    appendVarLen(out, startTick);
    out.push_back(kind);
    out.push_back(subId);
    // The length counts the body only, not this header.
    appendBigEndian(out, content.size(), 6);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Section Section::of(const std::vector<Cell>& roots)
{
    Section section;
    // The cells are written between selectList() and close().
    section.selectList();
    for (const Cell& root : roots)
        section.cell(root);
    section.close();
    return section;
}

Section& Section::mark(std::uint8_t type)
{
    // Type 0x00 is followed by two more zero bytes; any other type gives a three-byte mark.
    const Bytes mark = type == 0x00 ? Bytes{0xFF, 0x00, type, 0x00, 0x00} : Bytes{0xFF, 0x00, type};
    return raw(mark);
}

Section& Section::cell(const Cell& cell)
{
    return raw(cell.encode());
}

Section& Section::raw(const Bytes& bytes)
{
    m_payload.insert(m_payload.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes Section::encode() const
{
    Bytes out{'K', 'V', 'S'};
    appendBigEndian(out, m_payload.size(), 8);
    out.insert(out.end(), m_payload.begin(), m_payload.end());
    return out;
}

Bytes encodeFile(const std::vector<Section>& sections)
{
    if (sections.size() > 255)
        throw std::length_error("a staff file holds at most 255 sections");
    // Six zero bytes follow the tag, then the section count, which takes one byte: hence the 255
    // limit.
    Bytes out{'K', 'V', 'T', 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(sections.size())};
    for (const Section& section : sections) {
        const Bytes encoded = section.encode();
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    return out;
}

Bytes encodeGrandStaff(const std::vector<Cell>& treble, const std::vector<Cell>& bass)
{
    // Treble comes first and bass second, as two sections.
    return encodeFile({Section::of(treble), Section::of(bass)});
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    // The file is truncated first; the result is false when opening or writing fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace kovawriter
