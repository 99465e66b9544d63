// The demo children's pictures: our drawn boy and girl as PNG files of 280 pixels square, each
// variant on a backdrop of its own. Drawn at build time (assets/art/demo_children.py).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::size_t kDrawnChildVariants = 5;

extern const std::array<std::string_view, kDrawnChildVariants> kDrawnBoys;
extern const std::array<std::string_view, kDrawnChildVariants> kDrawnGirls;
