/*
 * Implements a staff cell. It copies a node's geometry and keeps the tick length in step with both
 * ticks. It also keeps the start, end and duration fractions, and the duration's power-of-two
 * mask, in step with each other. The ordering compares fractions exactly before the ticks and
 * glyph fields. Children are held by unique_ptr, so removing one destroys its subtree, and each
 * stores its key with a hash.
 */
#include "music/staff_cell.h"

#include "platform/stage/node.h"

#include <algorithm>
#include <tuple>

namespace StaffKV {

namespace {

std::uint32_t keyHash(const std::string& key)
{
    std::uint32_t hash = 2166136261u;
    for (const char byte : key) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash;
}

// The fraction fields in the order the cell ordering compares them: whole part, then the
// cross products of the proper fractions.
int compareFractions(const Fraction& a, const Fraction& b)
{
    // Both calls go through a's less with the pair in each order; when neither is less, the
    // fractions are equal.
    if (a.less(a, b))
        return -1;
    return a.less(b, a) ? 1 : 0;
}

}  // namespace

bool Cell::initWithNode(const stage::Node& node)
{
    m_position = node.getPosition();
    m_anchorPoint = node.getAnchorPoint();
    m_contentSize = node.getContentSize();
    m_rotation = node.getRotation();
    m_scale = Vec2(node.getScaleX(), node.getScaleY());
    m_skew = Vec2(node.getSkewX(), node.getSkewY());
    m_visible = node.isVisible();
    // The ticks are not copied from the node, so the length is refreshed from the current ones.
    updateLength();
    return true;
}

bool Cell::init()
{
    updateLength();
    return true;
}

bool Cell::lessThan(const Cell& a, const Cell& b) const
{
    if (const int start = compareFractions(a.m_startFraction, b.m_startFraction); start != 0)
        return start < 0;
    if (const int end = compareFractions(a.m_endFraction, b.m_endFraction); end != 0)
        return end < 0;
    const auto rest = [](const Cell& cell) {
        // Later fields decide only between cells equal so far. The unsigned casts put negative
        // value3 and value2 after every non-negative one.
        return std::make_tuple(cell.m_startTick, cell.m_endTick, cell.m_kind, cell.m_subId,
                               static_cast<std::uint32_t>(cell.m_value3),
                               static_cast<std::uint32_t>(cell.m_value2));
    };
    return rest(a) < rest(b);
}

bool Cell::orderBefore(const Cell& a, const Cell& b) const
{
    // Goes through the virtual lessThan, so an override there changes this order too.
    return lessThan(a, b);
}

void Cell::setStartTick(std::int64_t tick)
{
    m_startTick = tick;
    updateLength();
}

void Cell::setEndTick(std::int64_t tick)
{
    m_endTick = tick;
    updateLength();
}

void Cell::updateLength()
{
    // Ticks come from files unchecked: subtract without signed overflow.
    m_length = static_cast<std::int64_t>(static_cast<std::uint64_t>(m_endTick) -
                                         static_cast<std::uint64_t>(m_startTick));
}

void Cell::setStartFraction(const Fraction& start)
{
    m_startFraction = start;
    // The kept duration moves the end with the start: start 1/4 with duration 1/2 gives end 3/4.
    m_endFraction = Fraction::sum(m_startFraction, m_durationFraction);
    splitDuration();
}

void Cell::setEndFraction(const Fraction& end)
{
    m_endFraction = end;
    // Here the start stays and the duration follows the new end.
    m_durationFraction = Fraction::difference(m_endFraction, m_startFraction);
    splitDuration();
}

void Cell::setDurationFraction(const Fraction& duration)
{
    m_durationFraction = duration;
    m_endFraction = Fraction::sum(m_startFraction, m_durationFraction);
    splitDuration();
}

// A whole-number duration splits into its binary digits (6 gives {1, 2}; 0 and 1 give {0}).
// A duration with a proper fraction gives one exponent, p for 2^(p-1) <= duration < 2^p, at
// least 1 (1/2 and 3/2 give {1}, 5/2 gives {2}).
void Cell::splitDuration()
{
    const std::int64_t whole = m_durationFraction.whole();
    if (m_durationFraction.denominator() != 1) {
        // Smallest p with duration < 2^p; a negative numerator puts 2^p itself below it.
        const bool belowWhole = m_durationFraction.numerator() < 0;
        int power = 0;
        // For 5/2, with whole part 2, power stops at 2 because 2 < 4. The mask then gets bit
        // max(1, 0) + 1 = 2.
        while (whole > (std::int64_t{1} << power) || (whole == (std::int64_t{1} << power) && !belowWhole))
            ++power;
        m_durationParts = std::uint64_t{1} << (std::max(power - 1, 0) + 1);
        return;
    }
    // Zero and negative whole durations store 1, so once a fraction is set the parts are never
    // empty.
    m_durationParts = whole > 0 ? static_cast<std::uint64_t>(whole) : 1;
}

std::set<int> Cell::getDurationParts() const
{
    std::set<int> parts;
    for (int bit = 0; bit < 64; ++bit) {
        if ((m_durationParts >> bit & 1) != 0)
            parts.insert(bit);
    }
    return parts;
}

void Cell::setKey(const std::string& key)
{
    m_key = key;
    // The hash is stored with the key so removeChildByKey compares numbers before strings.
    m_keyHash = keyHash(key);
}

bool Cell::addChild(std::unique_ptr<Cell> child, const std::string& key)
{
    if (!child)
        return false;
    child->setKey(key);
    m_children.push_back(std::move(child));
    return true;
}

bool Cell::hasChild(const Cell* cell) const
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [cell](const std::unique_ptr<Cell>& child) { return child.get() == cell; });
}

void Cell::removeChildByKey(const std::string& key)
{
    const std::uint32_t hash = keyHash(key);
    const auto found =
        std::find_if(m_children.begin(), m_children.end(), [&](const std::unique_ptr<Cell>& child) {
            // A differing hash rules the child out without comparing strings, and equal hashes
            // still compare the keys.
            return child->m_keyHash == hash && child->m_key == key;
        });
    if (found != m_children.end())
        m_children.erase(found);
}

void Cell::removeChild(const Cell* cell)
{
    const auto found =
        std::find_if(m_children.begin(), m_children.end(),
                     [cell](const std::unique_ptr<Cell>& child) { return child.get() == cell; });
    if (found != m_children.end())
        m_children.erase(found);
}

void Cell::removeAllChildren()
{
    m_children.clear();
}

int Cell::countKindAt(int kind, std::int64_t tick) const
{
    int count = 0;
    for (const auto& child : m_children) {
        // Each child is tested and then searched itself, so matches at every depth add up, while
        // this cell is never tested.
        if (child->m_kind == kind && child->m_startTick == tick)
            ++count;
        count += child->countKindAt(kind, tick);
    }
    return count;
}

}  // namespace StaffKV
