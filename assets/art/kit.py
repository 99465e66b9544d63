"""Drawing kit of our art: the palette, rounded shapes, candy buttons and text drawn from font
outlines, all with cairo. Every picture script draws through these, so the style stays one."""

import math
import os

import cairo
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont


def rgb(hex_text, alpha=1.0):
    value = int(hex_text.lstrip("#"), 16)
    return ((value >> 16) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, alpha)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


def darker(colour, amount=0.18):
    return mix(colour, (0, 0, 0, colour[3]), amount)


def lighter(colour, amount=0.35):
    return mix(colour, (1, 1, 1, colour[3]), amount)


# The palette (assets/README.md, "Style").
SKY = rgb("#8ED8F8")
SKY_LIGHT = rgb("#D6F1FF")
GRASS = rgb("#8BD66B")
GRASS_DARK = rgb("#5DB548")
CREAM = rgb("#FFF9EC")
PAPER_EDGE = rgb("#F4D9A6")
SUN = rgb("#FFB631")        # main action
SUN_DARK = rgb("#E58A00")
CORAL = rgb("#FF7A6B")      # back, close, wrong
MINT = rgb("#3CCB9A")       # confirm, right
BERRY = rgb("#9B6CF0")      # modes, extras
BLUE = rgb("#3FA4F0")       # left hand
PINK = rgb("#FF6FAE")       # right hand
INK = rgb("#3E3A63")        # text, black keys
INK_SOFT = rgb("#7A7799")
GREY = rgb("#C7CBD6")       # disabled
WHITE = (1.0, 1.0, 1.0, 1.0)
NIGHT = rgb("#2B2F55")      # game backgrounds
NIGHT_LIGHT = rgb("#4A4F8C")
GOLD = rgb("#FFD23F")


def surface(width, height):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(math.ceil(width)), int(math.ceil(height)))
    return s, cairo.Context(s)


def save(s, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    s.write_to_png(path)


def set_colour(ctx, colour):
    ctx.set_source_rgba(*colour)


def rounded_rect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def vertical_gradient(y0, y1, top, bottom):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, *top)
    g.add_color_stop_rgba(1, *bottom)
    return g


def soft_shadow(ctx, shape, spread, colour=(0.1, 0.1, 0.25, 0.22), steps=6):
    """A blurred shadow: the shape drawn fattened a few times with little alpha."""
    for step in range(steps, 0, -1):
        ctx.save()
        shape(step * spread / steps)
        ctx.set_source_rgba(colour[0], colour[1], colour[2], colour[3] / steps)
        ctx.fill()
        ctx.restore()


def panel(ctx, x, y, w, h, r, fill, edge=None, edge_width=0, shadow=0):
    """A rounded board with a soft shadow below and an optional edge."""
    if shadow:
        soft_shadow(ctx, lambda grow: rounded_rect(ctx, x - grow / 2, y + shadow - grow / 2 + grow / 3,
                                                   w + grow, h + grow, r + grow / 2), shadow)
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source(fill) if isinstance(fill, cairo.Pattern) else set_colour(ctx, fill)
    ctx.fill_preserve()
    if edge is not None and edge_width > 0:
        ctx.set_line_width(edge_width)
        set_colour(ctx, edge)
        ctx.stroke()
    else:
        ctx.new_path()


def candy(ctx, x, y, w, h, colour, state="normal", radius=None, lip=None):
    """The button body of every screen: a rounded block on a darker lip, lit from above.
    state "pressed" sinks it onto the lip, "disabled" greys it."""
    if state == "disabled":
        colour = GREY
    r = radius if radius is not None else min(w, h) * 0.32
    lip = lip if lip is not None else max(3.0, h * 0.09)
    sink = lip * 0.7 if state == "pressed" else 0.0
    top = lighter(colour, 0.12) if state != "pressed" else darker(colour, 0.08)
    bottom = colour if state != "pressed" else darker(colour, 0.16)
    # lip
    rounded_rect(ctx, x, y + lip, w, h - lip, r)
    set_colour(ctx, darker(colour, 0.28))
    ctx.fill()
    # face
    rounded_rect(ctx, x, y + sink, w, h - lip, r)
    ctx.set_source(vertical_gradient(y + sink, y + sink + h - lip, top, bottom))
    ctx.fill()
    # gloss
    inset = max(2.0, min(w, h) * 0.08)
    gloss_h = (h - lip) * 0.38
    rounded_rect(ctx, x + inset * 1.2, y + sink + inset * 0.7, w - inset * 2.4, gloss_h, min(r, gloss_h / 2))
    ctx.set_source(vertical_gradient(y + sink, y + sink + gloss_h + inset,
                                     (1, 1, 1, 0.45 if state != "pressed" else 0.22), (1, 1, 1, 0.05)))
    ctx.fill()
    return sink


def circle(ctx, cx, cy, r, colour):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    set_colour(ctx, colour)
    ctx.fill()


def star_path(ctx, cx, cy, outer, inner=None, points=5, rotation=-math.pi / 2, round_corners=0.0):
    inner = inner if inner is not None else outer * 0.48
    corners = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = rotation + i * math.pi / points
        corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    ctx.new_sub_path()
    if round_corners <= 0:
        ctx.move_to(*corners[0])
        for point in corners[1:]:
            ctx.line_to(*point)
    else:
        # corners rounded by cutting each one with a curve through it
        n = len(corners)
        for i in range(n):
            p0, p1, p2 = corners[i - 1], corners[i], corners[(i + 1) % n]
            a = (p1[0] + (p0[0] - p1[0]) * round_corners, p1[1] + (p0[1] - p1[1]) * round_corners)
            b = (p1[0] + (p2[0] - p1[0]) * round_corners, p1[1] + (p2[1] - p1[1]) * round_corners)
            if i == 0:
                ctx.move_to(*a)
            else:
                ctx.line_to(*a)
            ctx.curve_to(p1[0], p1[1], p1[0], p1[1], *b)
    ctx.close_path()


# ---- Text from font outlines (no font lookup at run time: the files are named)

FONT_FILES = {
    "latin": "/usr/share/fonts/truetype/andika/Andika-Bold.ttf",
    "round": "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "cjk": "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
}
_fonts = {}


def font(kind):
    if kind not in _fonts:
        path = FONT_FILES[kind]
        loaded = TTFont(path, fontNumber=0, lazy=True) if path.endswith(".ttc") else TTFont(path, lazy=True)
        _fonts[kind] = (loaded, loaded.getBestCmap(), loaded.getGlyphSet(), loaded["head"].unitsPerEm,
                        loaded["hhea"].ascent, loaded["hhea"].descent)
    return _fonts[kind]


class CairoPen(BasePen):
    def __init__(self, glyph_set, ctx, x, y, scale):
        super().__init__(glyph_set)
        self.ctx, self.x, self.y, self.scale = ctx, x, y, scale

    def _p(self, point):
        return self.x + point[0] * self.scale, self.y - point[1] * self.scale

    def _moveTo(self, p):
        self.ctx.move_to(*self._p(p))

    def _lineTo(self, p):
        self.ctx.line_to(*self._p(p))

    def _curveToOne(self, p1, p2, p3):
        self.ctx.curve_to(*self._p(p1), *self._p(p2), *self._p(p3))

    def _closePath(self):
        self.ctx.close_path()


def pick_font(text):
    return "cjk" if any(ord(c) > 0x2000 for c in text) else "latin"


def text_width(text, size, kind=None):
    kind = kind or pick_font(text)
    loaded, cmap, glyphs, upem, _, _ = font(kind)
    total = 0
    for c in text:
        name = cmap.get(ord(c)) or cmap.get(ord("?"))
        total += glyphs[name].width
    return total * size / upem


def text_path(ctx, text, x, baseline, size, kind=None):
    kind = kind or pick_font(text)
    loaded, cmap, glyphs, upem, _, _ = font(kind)
    scale = size / upem
    for c in text:
        name = cmap.get(ord(c)) or cmap.get(ord("?"))
        glyph = glyphs[name]
        glyph.draw(CairoPen(glyphs, ctx, x, baseline, scale))
        x += glyph.width * scale
    return x


def caption(ctx, text, cx, cy, size, colour=WHITE, outline=None, outline_width=0.0, kind=None,
            max_width=None, shadow=None):
    """Text centred on (cx, cy) (cap-height centred), shrunk to max_width when given."""
    kind = kind or pick_font(text)
    width = text_width(text, size, kind)
    if max_width and width > max_width:
        size *= max_width / width
        width = max_width
    # centre on the x-height band: digits and capitals sit visually centred
    baseline = cy + size * (0.36 if kind != "cjk" else 0.38)
    x = cx - width / 2
    if shadow is not None:
        ctx.new_path()
        text_path(ctx, text, x, baseline + size * 0.06, size, kind)
        set_colour(ctx, shadow)
        ctx.fill()
    ctx.new_path()
    text_path(ctx, text, x, baseline, size, kind)
    if outline is not None and outline_width > 0:
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_width(outline_width * 2)
        set_colour(ctx, outline)
        ctx.stroke_preserve()
    set_colour(ctx, colour)
    ctx.fill()
    ctx.new_path()
