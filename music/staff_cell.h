// The node of a staff-notation tree as a .kova file holds it: one glyph (note head, bar line,
// clef, column, group ...) with its drawing geometry, its ticks and its exact place in the bar.
// Only the score reader writes cells; the staff drawing and the staff game read them.
#pragma once

#include "music/fraction.h"
#include "platform/stage/geometry.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stage {
class Node;
}

namespace StaffKV {

// Geometry is in layer units, as the engine's nodes have it.
using Vec2 = stage::Vec2;
using Size = stage::Size;

class Cell {
public:
    using Children = std::vector<std::unique_ptr<Cell>>;

    Cell() = default;
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;
    virtual ~Cell() = default;  // destroys the whole subtree

    // Lifecycle: both always succeed.
    // Takes the node's position, anchor point, content size, rotation, scales, skews and
    // visibility.
    virtual bool initWithNode(const stage::Node& node);
    virtual bool init();

    // Ordering: start fraction, end fraction, start tick, end tick, kind, sub id, then value3
    // and value2 as unsigned; equal cells are not less than each other.
    virtual bool lessThan(const Cell& a, const Cell& b) const;
    virtual bool orderBefore(const Cell& a, const Cell& b) const;

    // Geometry
    virtual void setRotation(float rotation) { m_rotation = rotation; }
    virtual float getRotation() const { return m_rotation; }
    virtual void setPosition(Vec2 position) { m_position = position; }
    virtual Vec2 getPosition() const { return m_position; }
    virtual void setAnchorPoint(Vec2 anchor) { m_anchorPoint = anchor; }
    virtual Vec2 getAnchorPoint() const { return m_anchorPoint; }
    virtual void setScale(Vec2 scale) { m_scale = scale; }
    virtual Vec2 getScale() const { return m_scale; }
    virtual void setSkew(Vec2 skew) { m_skew = skew; }
    virtual Vec2 getSkew() const { return m_skew; }
    virtual void setContentSize(Size size) { m_contentSize = size; }
    virtual Size getContentSize() const { return m_contentSize; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    virtual bool isVisible() const { return m_visible; }

    // Time in ticks; the length is always end minus start (wrapping in 64 bits).
    virtual void setStartTick(std::int64_t tick);
    virtual std::int64_t getStartTick() const { return m_startTick; }
    virtual void setEndTick(std::int64_t tick);
    virtual std::int64_t getEndTick() const { return m_endTick; }
    virtual std::int64_t getLength() const { return m_length; }
    virtual void updateLength();

    // Place in the bar. Setting the start keeps the duration, setting the end keeps the start;
    // each setter refreshes the duration parts.
    virtual void setStartFraction(const Fraction& start);
    virtual Fraction getStartFraction() const { return m_startFraction; }
    virtual void setEndFraction(const Fraction& end);
    virtual Fraction getEndFraction() const { return m_endFraction; }
    virtual void setDurationFraction(const Fraction& duration);
    virtual Fraction getDurationFraction() const { return m_durationFraction; }
    // The powers of two (as exponents) that make up the duration; empty until a fraction is set.
    virtual std::set<int> getDurationParts() const;

    // Glyph
    void setKind(int kind) { m_kind = kind; }
    int getKind() const { return m_kind; }
    virtual void setSubId(int subId) { m_subId = subId; }
    virtual int getSubId() const { return m_subId; }
    virtual void setValue1(int value) { m_value1 = value; }
    virtual int getValue1() const { return m_value1; }
    virtual void setValue2(int value) { m_value2 = value; }
    virtual int getValue2() const { return m_value2; }
    virtual void setValue3(int value) { m_value3 = value; }
    virtual int getValue3() const { return m_value3; }
    void setValue4(int value) { m_value4 = value; }
    int getValue4() const { return m_value4; }
    virtual void setName(const std::string& name) { m_name = name; }
    virtual const std::string& getName() const { return m_name; }
    virtual void setBytes(const std::vector<std::uint8_t>& bytes) { m_bytes = bytes; }
    const std::vector<std::uint8_t>& getBytes() const { return m_bytes; }

    // Key: the name under which the parent keeps the cell, with its FNV-1a 32-bit hash.
    virtual void setKey(const std::string& key);
    virtual const std::string& getKey() const { return m_key; }
    std::uint32_t getKeyHash() const { return m_keyHash; }

    // Tree
    // Takes the child and gives it the key; false, changing nothing, for a null child. Owning
    // the child makes adding one cell twice impossible.
    virtual bool addChild(std::unique_ptr<Cell> child, const std::string& key);
    virtual bool hasChild(const Cell* cell) const;
    const Children& getChildren() const { return m_children; }
    // Destroys the first child whose key equals the given one; nothing when none does.
    virtual void removeChildByKey(const std::string& key);
    // Destroys the cell when it is a child of this one; nothing otherwise.
    virtual void removeChild(const Cell* cell);
    virtual void removeAllChildren();
    // Counts the cells below this one (not itself) of the given kind starting at the tick.
    virtual int countKindAt(int kind, std::int64_t tick) const;

private:
    void splitDuration();

    float m_rotation = 0.0f;
    Vec2 m_position;
    Vec2 m_anchorPoint{0.5f, 0.5f};
    Vec2 m_scale;
    Vec2 m_skew;
    Size m_contentSize;
    std::int64_t m_startTick = 0;
    std::int64_t m_endTick = 0;
    std::int64_t m_length = 0;
    Fraction m_startFraction;
    Fraction m_endFraction;
    Fraction m_durationFraction;
    bool m_visible = true;
    int m_value1 = 1;
    int m_kind = 0;
    int m_subId = 0;
    int m_value2 = 0;
    int m_value3 = 0;
    int m_value4 = 0;
    std::string m_name;
    std::vector<std::uint8_t> m_bytes;
    Children m_children;
    std::uint64_t m_durationParts = 0;  // bit p set for exponent p: no allocation per cell
    std::string m_key;
    std::uint32_t m_keyHash = 0;  // until a key is set, even the empty one
};

}  // namespace StaffKV
