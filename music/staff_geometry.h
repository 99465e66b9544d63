// Drawing geometry of a staff cell in layer units: a 2-D point and a size as plain values.
// They stand in for the stage layer's vector and size types; once that layer exists, only the
// two aliases at the bottom change.
#pragma once

struct StaffPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const StaffPoint&) const = default;
};

struct StaffSize {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const StaffSize&) const = default;
};

namespace StaffKV {
using Vec2 = StaffPoint;
using Size = StaffSize;
} // namespace StaffKV
