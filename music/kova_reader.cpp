#include "music/kova_reader.h"

#include "platform/os/byte_cursor.h"
#include "music/internal/parse_pool.h"
#include "platform/stage/log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <istream>
#include <iterator>
#include <optional>
#include <span>
#include <thread>

using os::ByteCursor;

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kHeaderSize = 10;       // "KVT", 4 + 2 bytes not read, section count
constexpr std::size_t kSectionHeadSize = 11;  // "KVS", 8-byte payload length
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

constexpr std::uint8_t kCellRecord = 0xF0;
constexpr std::uint8_t kEndRecord = 0xF1;
constexpr std::uint8_t kPropertyRecord = 0xF2;
constexpr std::uint8_t kSectionMark = 0xFF;
constexpr std::uint8_t kMarkEndOfSection = 0x2F;
constexpr std::uint8_t kMarkSelectList = 0x00;
constexpr std::uint8_t kPropertyWithoutValue = 0xEF;

// What one worker task found: the end flags it counted, or why its bytes are corrupt.
struct ParseOutcome {
    std::string error;
    std::size_t flagCount = 0;

    bool fail(std::string reason)
    {
        error = std::move(reason);
        return false;
    }
};

// What one section makes: its root cells in file order, the outcome of scanning it and one
// outcome per root cell body. Merged into the reader in file order once all tasks are done, so
// the root lists are written by one thread and their order never depends on timing.
struct SectionResult {
    Kova::Roots roots;
    ParseOutcome scan;
    std::deque<ParseOutcome> bodies;  // a deque: tasks keep references while it grows
};

struct CellRecord {
    std::unique_ptr<StaffKV::Cell> cell;
    Bytes body;
};

// A signed decimal: a sign byte (0 negative), the integer part, then the fraction digits, which
// are divided by ten until below one (25 gives .25). Short values read as zeros.
float readDecimal(ByteCursor& value)
{
    const bool negative = value.readByteOrZero() == 0;
    const auto integer = static_cast<float>(static_cast<double>(value.readVarLenOrPartial()));
    auto digits = static_cast<float>(static_cast<double>(value.readVarLenOrPartial()));
    while (digits >= 1.0f)
        digits /= 10.0f;
    const float result = integer + digits;
    return negative ? -result : result;
}

StaffKV::Vec2 readPoint(ByteCursor& value)
{
    const float x = readDecimal(value);
    return {x, readDecimal(value)};
}

int low32(std::uint64_t value)
{
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

Fraction readFraction(ByteCursor& value)
{
    const int whole = low32(value.readVarLenOrPartial());
    const int numerator = low32(value.readVarLenOrPartial());
    return Fraction(whole, numerator, low32(value.readVarLenOrPartial()));
}

void applyProperty(std::uint8_t type, Bytes bytes, StaffKV::Cell& cell)
{
    ByteCursor value(bytes);
    switch (type) {
    case 1:
        cell.setEndTick(static_cast<std::int64_t>(value.readVarLenOrPartial()));
        break;
    case 2:
        cell.setStartFraction(readFraction(value));
        break;
    case 3:
        cell.setEndFraction(readFraction(value));
        break;
    case 4:
        cell.setPosition(readPoint(value));
        break;
    case 5:
        cell.setAnchorPoint(readPoint(value));
        break;
    case 6:
        cell.setScale(readPoint(value));
        break;
    case 7:
        cell.setSkew(readPoint(value));
        break;
    case 8: {
        const StaffKV::Vec2 size = readPoint(value);
        cell.setContentSize({size.x, size.y});
        break;
    }
    case 9:
        cell.setRotation(readDecimal(value));
        break;
    case 10:
        cell.setVisible(value.readByteOrZero() != 0);
        break;
    case 11: {
        std::uint32_t number = 0;  // all bytes big-endian, the low 32 bits kept
        for (const std::uint8_t byte : bytes)
            number = number << 8 | byte;
        cell.setValue2(static_cast<int>(number));
        break;
    }
    case 12:
        cell.setValue3(low32(value.readVarLenOrPartial()));
        break;
    case 13:
        cell.setValue4(low32(value.readVarLenOrPartial()));
        break;
    case 15:
        cell.setKey(std::string(bytes.begin(), bytes.end()));
        break;
    case 16:
        cell.setName(std::string(bytes.begin(), bytes.end()));
        break;
    case 17:
        cell.setBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        break;
    default:
        break;  // 14 and every unknown type carry nothing the cells keep
    }
}

// The record after its 0xF0 byte: start tick, kind, sub id, 48-bit body length (the low 32 bits
// count) and the body, which must lie inside the bytes.
std::optional<CellRecord> readCellRecord(ByteCursor& bytes, ParseOutcome& outcome)
{
    const std::optional<std::uint64_t> tick = bytes.readVarLen();
    const std::optional<std::uint8_t> kind = tick ? bytes.readByte() : std::nullopt;
    const std::optional<std::uint8_t> subId = kind ? bytes.readByte() : std::nullopt;
    const std::optional<std::uint64_t> length = subId ? bytes.readBigEndian(6) : std::nullopt;
    if (!length) {
        outcome.fail("cell record cut off");
        return std::nullopt;
    }
    const std::uint64_t bodyLength = *length & 0xFFFFFFFFu;
    const std::optional<Bytes> body = bytes.readSpan(bodyLength);
    if (!body) {
        outcome.fail("cell body of " + std::to_string(bodyLength) + " bytes runs past the " +
                     std::to_string(bytes.remaining()) + " bytes left");
        return std::nullopt;
    }
    auto cell = std::make_unique<StaffKV::Cell>();
    cell->setValue4(0);
    cell->init();
    cell->setStartTick(static_cast<std::int64_t>(*tick));
    cell->setKind(*kind);
    cell->setSubId(*subId);
    return CellRecord{std::move(cell), *body};
}

// Reads a cell body into its owner: properties, nested cells (depth first, on this thread) and
// the end record that closes it. False, with the reason in the outcome, when it is corrupt.
bool parseCellStream(Bytes body, StaffKV::Cell& owner, int depth, ParseOutcome& outcome)
{
    ByteCursor bytes(body);
    while (const std::optional<std::uint8_t> byte = bytes.readByte()) {
        if (*byte == kCellRecord) {
            if (depth >= Kova::kMaxCellDepth)
                return outcome.fail("cells nested deeper than " + std::to_string(Kova::kMaxCellDepth));
            std::optional<CellRecord> record = readCellRecord(bytes, outcome);
            if (!record)
                return false;
            // The format's own rule: a nested cell counts only when its parent's body goes on
            // after it; files close bodies with an end record for that.
            if (bytes.atEnd())
                return true;
            if (!parseCellStream(record->body, *record->cell, depth + 1, outcome))
                return false;
            const std::string key = record->cell->getKey();
            owner.addChild(std::move(record->cell), key);
        } else if (*byte == kEndRecord) {
            const std::optional<std::uint8_t> flag = bytes.readVarLen() ? bytes.readByte() : std::nullopt;
            if (!flag)
                return outcome.fail("end record cut off");
            if (*flag == 1 && !bytes.atEnd())
                ++outcome.flagCount;
            return true;
        } else if (*byte == kPropertyRecord) {
            const std::optional<std::uint8_t> type = bytes.readByte();
            if (type == kPropertyWithoutValue)
                continue;
            const std::optional<std::uint8_t> length = type ? bytes.readByte() : std::nullopt;
            if (!length)
                return outcome.fail("property record cut off");
            const std::optional<Bytes> value = bytes.readSpan(*length);
            if (!value) {
                return outcome.fail("property value of " + std::to_string(*length) + " bytes runs past the " +
                                    std::to_string(bytes.remaining()) + " bytes left");
            }
            applyProperty(*type, *value, owner);
        }
    }
    return true;
}

// Scans one section payload for its marks and root cells; each root cell's body becomes a task
// of its own on the pool.
class SectionParser {
public:
    SectionParser(SectionResult& result, ParsePool& pool)
        : m_result(result)
        , m_pool(pool)
    {
    }

    void parseSection(Bytes payload)
    {
        ByteCursor bytes(payload);
        bool listSelected = false;
        while (const std::optional<std::uint8_t> byte = bytes.readByte()) {
            if (*byte == kSectionMark) {
                const std::optional<std::uint8_t> type = readSectionMark(bytes);
                if (!type || *type == kMarkEndOfSection)
                    return;
                listSelected = listSelected || *type == kMarkSelectList;
            } else if (*byte == kCellRecord && listSelected) {
                if (!readRootCell(bytes))
                    return;
            }
            // Other bytes, and cell records before the first list mark, are skipped one by one.
        }
    }

private:
    // The mark after its 0xFF byte: a VLQ-shaped field, the type and, for type 0, two bytes.
    // Its type, or nothing when the mark is cut off.
    std::optional<std::uint8_t> readSectionMark(ByteCursor& bytes)
    {
        const std::optional<std::uint8_t> type = bytes.readVarLen() ? bytes.readByte() : std::nullopt;
        if (!type || (*type == kMarkSelectList && !bytes.readSpan(2))) {
            m_result.scan.fail("section mark cut off");
            return std::nullopt;
        }
        return type;
    }

    bool readRootCell(ByteCursor& bytes)
    {
        std::optional<CellRecord> record = readCellRecord(bytes, m_result.scan);
        if (!record)
            return false;
        StaffKV::Cell& cell = *record->cell;
        m_result.roots.push_back(std::move(record->cell));
        ParseOutcome& outcome = m_result.bodies.emplace_back();
        m_pool.submit([body = record->body, &cell, &outcome] { parseCellStream(body, cell, 1, outcome); });
        return true;
    }

    SectionResult& m_result;
    ParsePool& m_pool;
};

bool readExactly(std::istream& in, std::uint8_t* target, std::size_t count)
{
    in.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// Reads section index's head and payload; the reason when the file does not hold them whole.
// The payload grows chunk by chunk, so a stated length allocates at most one chunk beyond
// the bytes present.
std::string readSection(std::istream& in, std::size_t index, std::vector<std::uint8_t>& payload)
{
    const std::string name = "section " + std::to_string(index);
    std::array<std::uint8_t, kSectionHeadSize> head{};
    if (!readExactly(in, head.data(), head.size()))
        return "file cut off at the head of " + name;
    if (std::memcmp(head.data(), "KVS", 3) != 0)
        return name + " does not start with \"KVS\"";
    ByteCursor lengthField(Bytes(head).subspan(3));
    const std::uint64_t length = *lengthField.readBigEndian(8);
    if (length >> 32 != 0)
        return name + " states a length of 4 GiB or more";
    while (payload.size() < length) {
        const std::size_t have = payload.size();
        const std::size_t want = std::min<std::size_t>(kReadChunk, length - have);
        payload.resize(have + want);
        if (!readExactly(in, payload.data() + have, want)) {
            return "file cut off in " + name + ": " + std::to_string(length) + " bytes stated, " +
                std::to_string(have + static_cast<std::size_t>(in.gcount())) + " present";
        }
    }
    return {};
}

}  // namespace

KovaLoadResult Kova::read(std::istream& in)
{
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!readExactly(in, header.data(), 3) || std::memcmp(header.data(), "KVT", 3) != 0)
        return {nullptr, "not a staff file: no \"KVT\" at its start"};
    if (!readExactly(in, header.data() + 3, kHeaderSize - 3))
        return {nullptr, "file cut off in its header"};
    const std::size_t sectionCount = header[9];

    auto kova = std::make_unique<Kova>(Token{});
    if (sectionCount == 0)
        return {std::move(kova), {}};

    // Declared before the pool: the workers read these until the pool has finished.
    std::vector<std::vector<std::uint8_t>> payloads(sectionCount);
    std::vector<SectionResult> results(sectionCount);
    std::string error;
    {
        ParsePool pool(std::min<std::size_t>(kMaxParseThreads, std::thread::hardware_concurrency()));
        for (std::size_t i = 0; i < sectionCount && error.empty(); ++i) {
            error = readSection(in, i, payloads[i]);
            if (error.empty()) {
                pool.submit([&pool, &payload = payloads[i], &result = results[i]] {
                    SectionParser(result, pool).parseSection(payload);
                });
            }
        }
        pool.waitIdle();
    }
    if (!error.empty())
        return {nullptr, error};

    for (std::size_t i = 0; i < sectionCount; ++i) {
        SectionResult& result = results[i];
        std::string sectionError = result.scan.error;
        std::size_t flagCount = 0;
        for (const ParseOutcome& body : result.bodies) {
            if (sectionError.empty())
                sectionError = body.error;
            flagCount += body.flagCount;
        }
        if (!sectionError.empty())
            return {nullptr, "section " + std::to_string(i) + ": " + sectionError};
        const RootList list = sectionCount != 2 ? RootList::Other
            : i == 0                            ? RootList::Treble
                                                : RootList::Bass;
        Roots& roots = kova->m_roots[static_cast<std::size_t>(list)];
        std::move(result.roots.begin(), result.roots.end(), std::back_inserter(roots));
        kova->m_flags.insert(kova->m_flags.end(), flagCount, true);
    }
    return {std::move(kova), {}};
}

std::unique_ptr<Kova> Kova::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    KovaLoadResult result = in ? read(in) : KovaLoadResult{nullptr, "cannot open the file"};
    if (!result.kova)
        stage::log("Kova::load: %s: %s", path.c_str(), result.error.c_str());
    return std::move(result.kova);
}
