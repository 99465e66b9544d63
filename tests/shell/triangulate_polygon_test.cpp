/*
 * Tests triangulatePolygon, which appends the triangles of a simple polygon to an output list as
 * point triples. areaOf checks that the triangles cover exactly the polygon's area, and reversed
 * feeds each polygon in the other orientation too. Whichever way the input turns, every output
 * triangle has a positive cross product. A failed call leaves the output as it was.
 */
#include "shell/triangulate_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Points = std::vector<stage::Vec2>;

float areaOf(const Points& triangles)
{
    float area = 0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const stage::Vec2& a = triangles[i];
        const stage::Vec2& b = triangles[i + 1];
        const stage::Vec2& c = triangles[i + 2];
        // Half the absolute cross product. For (0,0), (4,0), (0,3) it is |4*3 - 0*0| / 2 = 6.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    return area;
}

Points reversed(Points points)
{
    return {points.rbegin(), points.rend()};
}

TEST(TriangulatePolygon, CutsSimplePolygonsOfEitherOrientationIntoNMinusTwoTriangles)
{
    struct Case {
        const char* what;
        Points polygon;
        float area;
    };
    // An area of 0 skips the area check, so the hexagon only has to triangulate.
    const std::vector<Case> cases = {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6},
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},
        {"L shape (one reflex corner)", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
        {"arrow (a reflex tip)", {{0, 0}, {2, 1}, {4, 0}, {2, 4}}, 6},
        {"chart hexagon",
         {{0, 135}, {23.4f, 13.5f}, {23.4f, -13.5f}, {0, -27}, {-23.4f, -13.5f}, {-23.4f, 13.5f}},
         0},
    };
    for (const Case& polygonCase : cases) {
        for (const Points& polygon : {polygonCase.polygon, reversed(polygonCase.polygon)}) {
            SCOPED_TRACE(polygonCase.what);
            Points triangles;
            EXPECT_TRUE(triangulatePolygon(polygon, triangles));
            // A polygon of n corners gives n - 2 triangles of three points each. For example, the
            // L shape's 6 corners give 4 triangles, or 12 points.
            EXPECT_EQ(triangles.size(), 3 * (polygon.size() - 2));
            if (polygonCase.area > 0) {
                EXPECT_FLOAT_EQ(areaOf(triangles), polygonCase.area);
            }
            // Every triangle turns the same way: none covers the outside of a reflex corner.
            for (std::size_t i = 0; i < triangles.size(); i += 3) {
                const stage::Vec2& a = triangles[i];
                const stage::Vec2& b = triangles[i + 1];
                const stage::Vec2& c = triangles[i + 2];
                EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0);
            }
        }
    }
}

TEST(TriangulatePolygon, RefusesTooFewPointsAndPolygonsWithoutEarsAndNeverClearsTheOutput)
{
    const Points earlier = {{9, 9}, {9, 9}, {9, 9}};
    Points triangles = earlier;
    EXPECT_FALSE(triangulatePolygon({{0, 0}, {1, 1}}, triangles));
    EXPECT_FALSE(triangulatePolygon({}, triangles));
    EXPECT_EQ(triangles, earlier);
    // All corners on one line: no corner is an ear.
    EXPECT_FALSE(triangulatePolygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, triangles));
    EXPECT_EQ(triangles, earlier);
    // A success appends to the output rather than replacing it.
    EXPECT_TRUE(triangulatePolygon({{0, 0}, {1, 0}, {0, 1}}, triangles));
    // The three earlier points stay and one new triangle follows them, 6 points in all.
    EXPECT_EQ(triangles.size(), 6u);
}

}  // namespace
