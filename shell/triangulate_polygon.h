// Cuts a simple polygon into triangles by ear clipping, for the filled six-axis charts of the
// result screen and the child card.
#pragma once

#include <vector>

#include "platform/stage/geometry.h"

// Appends three corners per triangle to triangles (never clears it). False, with nothing
// appended, for fewer than 3 points; false when no ear is found within twice the remaining
// corners of tries (the polygon is not simple), keeping the triangles found so far. Works in
// single precision; either orientation.
bool triangulatePolygon(const std::vector<stage::Vec2>& polygon, std::vector<stage::Vec2>& triangles);
