/*
 * Ear clipping over a list of corner indices. The shoelace sum sets the winding so the corners run
 * counter-clockwise. The loop then walks the list, tests each triple (u, v, w) with isEar, and
 * when it is an ear appends that triangle and removes v. A polygon of n corners yields n - 2
 * triangles.
 */
#include "shell/triangulate_polygon.h"

#include <cstddef>

namespace {

// Twice the signed area of the triangle (a, b, c): positive when it turns counter-clockwise.
float turn(const stage::Vec2& a, const stage::Vec2& b, const stage::Vec2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool isEar(const std::vector<stage::Vec2>& polygon, const std::vector<std::size_t>& corners, std::size_t u,
           std::size_t v, std::size_t w)
{
    const stage::Vec2& a = polygon[corners[u]];
    const stage::Vec2& b = polygon[corners[v]];
    const stage::Vec2& c = polygon[corners[w]];
    // Reflex or nearly collinear corners, with a doubled area below 1e-10, are never ears.
    if (turn(a, b, c) < 1e-10f)
        return false;
    for (std::size_t p = 0; p < corners.size(); ++p) {
        if (p == u || p == v || p == w)
            continue;
        const stage::Vec2& point = polygon[corners[p]];
        // Any other remaining corner inside the triangle or on its edges blocks the ear.
        if (turn(b, c, point) >= 0 && turn(c, a, point) >= 0 && turn(a, b, point) >= 0)
            return false;
    }
    return true;
}

}  // namespace

bool triangulatePolygon(const std::vector<stage::Vec2>& polygon, std::vector<stage::Vec2>& triangles)
{
    const std::size_t count = polygon.size();
    if (count < 3)
        return false;
    // Twice the signed area by the shoelace formula. For (0,0), (1,0), (1,1), (0,1) it is 2, so
    // the order is kept; a clockwise list is reversed.
    float area = 0;
    for (std::size_t q = 0; q < count; ++q) {
        const stage::Vec2& previous = polygon[q == 0 ? count - 1 : q - 1];
        area += previous.x * polygon[q].y - polygon[q].x * previous.y;
    }
    // Corners left, counter-clockwise.
    std::vector<std::size_t> corners(count);
    for (std::size_t i = 0; i < count; ++i)
        corners[i] = area > 0 ? i : count - 1 - i;
    // Each failed try spends one unit, and each clipped ear resets the budget to twice the corners
    // left.
    std::size_t budget = 2 * count;
    std::size_t v = count - 1;
    while (corners.size() > 2) {
        if (budget == 0)
            return false;
        --budget;
        const std::size_t m = corners.size();
        // After an erase v can equal the new size, so the triple wraps to index 0; otherwise it
        // moves on by one corner.
        const std::size_t u = v >= m ? 0 : v;
        v = u + 1 >= m ? 0 : u + 1;
        const std::size_t w = v + 1 >= m ? 0 : v + 1;
        if (!isEar(polygon, corners, u, v, w))
            continue;
        triangles.insert(triangles.end(), {polygon[corners[u]], polygon[corners[v]], polygon[corners[w]]});
        corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(v));
        budget = 2 * corners.size();
    }
    return true;
}
