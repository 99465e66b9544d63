// The GL names the screens' start-up and effects code passes (blend functions, state switches,
// hints, context attributes). Drawing here is our own software renderer, which always blends
// source over destination and smooths lines, so the state calls are documented no-ops; a
// BlendFunc whose destination factor is GL_ONE makes a node draw additively.
#pragma once

#include <cstdint>

namespace stage {

using GLenum = std::uint32_t;

// Values as GL numbers them, so that logs read alike.
inline constexpr GLenum GL_ZERO = 0;
inline constexpr GLenum GL_ONE = 1;
inline constexpr GLenum GL_SRC_ALPHA = 0x0302;
inline constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum GL_DST_ALPHA = 0x0304;
inline constexpr GLenum GL_ONE_MINUS_DST_ALPHA = 0x0305;
inline constexpr GLenum GL_BLEND = 0x0BE2;
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
inline constexpr GLenum GL_LINE_SMOOTH = 0x0B20;
inline constexpr GLenum GL_LINE_SMOOTH_HINT = 0x0C52;
inline constexpr GLenum GL_DONT_CARE = 0x1100;
inline constexpr GLenum GL_FASTEST = 0x1101;
inline constexpr GLenum GL_NICEST = 0x1102;

// No-ops: the software renderer blends and smooths on its own.
inline void glBlendFunc(GLenum, GLenum)
{
}
inline void glEnable(GLenum)
{
}
inline void glDisable(GLenum)
{
}
inline void glHint(GLenum, GLenum)
{
}

struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
    bool operator==(const BlendFunc& other) const = default;
    bool isAdditive() const { return dst == GL_ONE; }

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

inline const BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
inline const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

// What GLView::setGLContextAttrs takes; kept, since our frames are always 8-bit RGBA.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

}  // namespace stage
