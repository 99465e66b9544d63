"""Music glyphs drawn from the Emmentaler font of Debian's lilypond-fonts (SIL Open Font
Licence 1.1): the staff sheets "Piano/Staff.plist" and "Piano/DrumsStaffSign.plist" and the
digit textures of the staff's numbers (res/Piano/).

Scale: one staff space (250 font units) is 15 layer units, the staff's line gap. Every glyph
picture has the glyph's own origin (the line it sits on) at its centre, since staff cells
anchor their pictures in the middle; note pictures are the exception: the head sits at the
bottom with the stem above, because the game keeps only the part of the picture as tall as
the note's cell (see the note head builder)."""

import glob
import json
import math
import os

import cairo
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

from catalogue import picture, writer
from kit import CairoPen, INK, INK_SOFT, caption, rgb, set_colour, text_path, text_width

# the folder carries lilypond's version: take whichever is installed
FONT_FOLDER = sorted(glob.glob("/usr/share/lilypond/*/fonts/otf/"))[-1]
SCALE = 15 / 250
STAFF_INK = INK
_fonts = {}


def music_font(name="emmentaler-20.otf"):
    if name not in _fonts:
        font = TTFont(os.path.join(FONT_FOLDER, name))
        _fonts[name] = font.getGlyphSet()
    return _fonts[name]


def bounds(glyph, font="emmentaler-20.otf"):
    pen = BoundsPen(music_font(font))
    music_font(font)[glyph].draw(pen)
    return pen.bounds


def draw_glyph(ctx, glyph, x, y, scale=SCALE, font="emmentaler-20.otf"):
    """The glyph with its origin at (x, y), y down."""
    glyphs = music_font(font)
    ctx.new_path()
    glyphs[glyph].draw(CairoPen(glyphs, ctx, x, y, scale))


def glyph_size(glyph, margin=2, scale=SCALE):
    """Size of a picture that holds the glyph with its origin at the centre."""
    x0, y0, x1, y1 = bounds(glyph)
    w = 2 * max(abs(x0), abs(x1)) * scale + 2 * margin
    h = 2 * max(abs(y0), abs(y1)) * scale + 2 * margin
    return math.ceil(w), math.ceil(h)


def centred_glyph(glyph, colour=STAFF_INK, scale=SCALE):
    def draw(ctx, w, h):
        draw_glyph(ctx, glyph, w / 2, h / 2, scale)
        set_colour(ctx, colour)
        ctx.fill()
    return draw, glyph_size(glyph, scale=scale)


# ---- frames of the staff sheet: name -> (draw, size)

FRAMES = {}


def frame(name, draw, size):
    FRAMES["Piano/Staff/" + name] = (draw, (int(math.ceil(size[0])), int(math.ceil(size[1]))))


def glyph_frame(name, glyph, scale=SCALE):
    draw, size = centred_glyph(glyph, scale=scale)
    frame(name, draw, size)


NOTE_WIDTH = 22
NOTE_HEIGHT = 76  # taller than a note's cell: the game cuts it to the cell from the top
HEAD_CENTRE_FROM_BOTTOM = 9


def note(head, stem=True, colour=STAFF_INK, height=NOTE_HEIGHT):
    def draw(ctx, w, h):
        x0, _, x1, _ = bounds(head)
        head_w = (x1 - x0) * SCALE
        left = (w - head_w) / 2 - x0 * SCALE
        cy = h - HEAD_CENTRE_FROM_BOTTOM
        draw_glyph(ctx, head, left, cy)
        set_colour(ctx, colour)
        ctx.fill()
        if stem:
            # the stem joins the head's right side, a little inside its outline
            stem_x = left + x1 * SCALE - 1.7
            ctx.rectangle(stem_x, 0, 1.7, cy)
            ctx.fill()
    return draw, (NOTE_WIDTH, height if stem else 2 * HEAD_CENTRE_FROM_BOTTOM + 2)


# quarter (and shorter), half, whole; the variants with a first byte are played by the other
# hand's part and drawn softer; kind 34 is a cross head
NOTE_VARIANT = rgb("#6C7BD8")
for name, head, stem, colour in (("note_03.png", "noteheads.s2", True, STAFF_INK),
                                 ("note_06.png", "noteheads.s2", True, NOTE_VARIANT),
                                 ("note_02.png", "noteheads.s1", True, STAFF_INK),
                                 ("note_05.png", "noteheads.s1", True, NOTE_VARIANT),
                                 ("note_04.png", "noteheads.s2cross", True, STAFF_INK)):
    frame(name, *note(head, stem, colour))


def whole_note(ctx, w, h):
    draw_glyph(ctx, "noteheads.s0", 2, h / 2)
    set_colour(ctx, STAFF_INK)
    ctx.fill()


frame("note_01.png", whole_note, (math.ceil(bounds("noteheads.s0")[2] * SCALE) + 4, 2 * HEAD_CENTRE_FROM_BOTTOM))

for name, glyph in (("clef_treble.png", "clefs.G"), ("clef_bass.png", "clefs.F")):
    # the clef's reference line (G or F) lies one space below / above the middle line, and the
    # cell puts the picture's centre on the middle line
    x0, y0, x1, y1 = bounds(glyph)
    offset = 15 if glyph == "clefs.G" else -15
    half = max(y1 * SCALE - offset, -y0 * SCALE + offset) + 2

    def draw_clef(ctx, w, h, glyph=glyph, offset=offset):
        draw_glyph(ctx, glyph, 2 - bounds(glyph)[0] * SCALE, h / 2 + offset)
        set_colour(ctx, STAFF_INK)
        ctx.fill()
    frame(name, draw_clef, ((x1 - x0) * SCALE + 4, 2 * half))

for sub, glyph in (("hook_04.png", "flags.u3"), ("hook_03.png", "flags.u4"), ("hook_02.png", "flags.u5"),
                   ("hook_01.png", "flags.u6"), ("hook_05.png", "flags.ugrace")):
    glyph_frame(sub, glyph)

for number, glyph in ((7, "rests.0"), (6, "rests.1"), (5, "rests.2"), (4, "rests.3"), (3, "rests.4"),
                      (2, "rests.5"), (1, "rests.6")):
    glyph_frame("rest_%02d.png" % number, glyph)

for name, glyph in (("accidental_sharp.png", "accidentals.sharp"), ("accidental_flat.png", "accidentals.flat"),
                    ("accidental_natural.png", "accidentals.natural"), ("dot.png", "dots.dot"),
                    ("tenuto.png", "scripts.tenuto"), ("free.png", "scripts.ufermata")):
    glyph_frame(name, glyph)

# dynamics: ppp pp p mp mf f ff fff from the font's dynamic letters
DYNAMIC_SCALE = SCALE * 1.2
_ascent = max(bounds(c)[3] for c in "pmf") * DYNAMIC_SCALE
_descent = -min(bounds(c)[1] for c in "pmf") * DYNAMIC_SCALE
for index, letters in enumerate(("ppp", "pp", "p", "mp", "mf", "f", "ff", "fff")):
    def draw_dynamic(ctx, w, h, letters=letters):
        x = 3
        for letter in letters:
            x0, _, x1, _ = bounds(letter)
            draw_glyph(ctx, letter, x - x0 * DYNAMIC_SCALE, _ascent + 2, DYNAMIC_SCALE)
            set_colour(ctx, STAFF_INK)
            ctx.fill()
            x += (x1 - x0) * DYNAMIC_SCALE - 2
    width = sum((bounds(c)[2] - bounds(c)[0]) * DYNAMIC_SCALE - 2 for c in letters) + 8
    frame("strength_%02d.png" % (index + 1), draw_dynamic, (width, _ascent + _descent + 4))


def lines(draw_rects):
    def draw(ctx, w, h):
        for rect in draw_rects(w, h):
            ctx.rectangle(*rect)
        set_colour(ctx, STAFF_INK)
        ctx.fill()
    return draw


frame("line_horizontal.png", lines(lambda w, h: [(0, 0, w, h)]), (60, 2))
frame("line_vertical.png", lines(lambda w, h: [(0, 0, w, h)]), (2, 60))
frame("line_terminated.png", lines(lambda w, h: [(0, 0, 2, h), (w - 4, 0, 4, h)]), (8, 60))
frame("line_beam.png", lines(lambda w, h: [(0, 0, w, h)]), (400, 7))
frame("line_left.png", lines(lambda w, h: [(0, 0, w, 1.5), (0, 0, 1.5, h)]), (60, 10))
frame("8valine2.png", lines(lambda w, h: [(0, 0, w, h)]), (10, 1.5))
frame("8valine1.png", lines(lambda w, h: [(0, 0, w, h)]), (1.5, 10))


def hairpin(ctx, w, h):
    """The crescendo wedge; the game mirrors it for a diminuendo."""
    ctx.move_to(w - 1, 1)
    ctx.line_to(1, h / 2)
    ctx.line_to(w - 1, h - 1)
    ctx.set_line_width(1.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    set_colour(ctx, STAFF_INK)
    ctx.stroke()


frame("sign13.png", hairpin, (100, 16))


def tie(width):
    def draw(ctx, w, h):
        ctx.move_to(1, 2)
        ctx.curve_to(w * 0.25, h - 1, w * 0.75, h - 1, w - 1, 2)
        ctx.curve_to(w * 0.75, h - 4, w * 0.25, h - 4, 1, 2)
        ctx.close_path()
        set_colour(ctx, STAFF_INK)
        ctx.fill()
    height = min(28, 8 + width / 40)
    return draw, (width, height)


for name, width in (("arc_05.png", 172), ("arc_03.png", 484), ("arc_02.png", 668), ("arc_01.png", 900)):
    frame(name, *tie(width))


def octave_sign(below):
    def draw(ctx, w, h):
        draw_glyph(ctx, "eight", 1, h - 2, SCALE * 0.8)
        set_colour(ctx, STAFF_INK)
        ctx.fill()
        ctx.new_path()
        text_path(ctx, "vb" if below else "va", 1 + bounds("eight")[2] * SCALE * 0.8, h - 2, 12, "latin")
        ctx.fill()
    return draw


frame("8va.png", octave_sign(False), (32, 26))
frame("8vb.png", octave_sign(True), (32, 26))

# The brace joins the treble and bass staves of a line, left of the line that opens the system.
# Our song maker puts its cell's centre 8 units right of the staves' start and 75 below the
# treble staff's middle, while the system runs from the treble's top line (15 above that
# middle) to the bass staff's bottom line (180 below): the picture is centred on the cell and
# draws the opening line and the brace where the system is. Emmentaler's brace is drawn wider
# than its outline, so it reads as a brace at this size and not as a thin bracket.
SYSTEM_TOP, SYSTEM_BOTTOM = 15 + 75, -180 + 75   # relative to the cell's centre
SYSTEM_START = -8
BRACE_HEIGHT = SYSTEM_TOP - SYSTEM_BOTTOM + 2
BRACE_WIDEN = 1.7
_brace = min(("brace%d" % i for i in range(576)),
             key=lambda g: abs((bounds(g, "emmentaler-brace.otf")[3] - bounds(g, "emmentaler-brace.otf")[1])
                               * SCALE - BRACE_HEIGHT))
_bx0, _by0, _bx1, _by1 = bounds(_brace, "emmentaler-brace.otf")
BRACE_GAP = 5
_brace_left = SYSTEM_START - BRACE_GAP - (_bx1 - _bx0) * SCALE * BRACE_WIDEN
BRACE_SIZE = (2 * math.ceil(-_brace_left + 2), 2 * math.ceil(max(SYSTEM_TOP, -SYSTEM_BOTTOM) + 3))


def brace(ctx, w, h):
    cx, cy = w / 2, h / 2
    ctx.rectangle(cx + SYSTEM_START - 1, cy - SYSTEM_TOP - 1, 2, SYSTEM_TOP - SYSTEM_BOTTOM + 2)
    set_colour(ctx, STAFF_INK)
    ctx.fill()
    ctx.save()
    ctx.translate(cx + _brace_left, cy - (SYSTEM_TOP + SYSTEM_BOTTOM) / 2)
    ctx.scale(BRACE_WIDEN, 1)
    draw_glyph(ctx, _brace, -_bx0 * SCALE, (_by0 + _by1) / 2 * SCALE, SCALE, "emmentaler-brace.otf")
    ctx.restore()
    set_colour(ctx, STAFF_INK)
    ctx.fill()


frame("brace.png", brace, BRACE_SIZE)

DRUM_FRAMES = {"Drum/DrumsStaffSign/sign03.png": centred_glyph("scripts.sforzato")}


# ---- packing the sheets


def pack(frames, width=1024):
    """Shelf packing, tallest first; returns placements and the texture's height."""
    placements = {}
    x = y = shelf = 0
    for name, (_, (w, h)) in sorted(frames.items(), key=lambda item: (-item[1][1][1], item[0])):
        if x + w + 2 > width:
            x, y, shelf = 0, y + shelf + 2, 0
        placements[name] = (x, y, w, h)
        x += w + 2
        shelf = max(shelf, h)
    return placements, y + shelf


def write_sheet(output, sheet, frames):
    placements, height = pack(frames)
    atlas = cairo.ImageSurface(cairo.FORMAT_ARGB32, 1024, max(1, height))
    ctx = cairo.Context(atlas)
    for name, (x, y, w, h) in placements.items():
        one = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        frames[name][0](cairo.Context(one), w, h)
        ctx.set_source_surface(one, x, y)
        ctx.paint()
    folder = os.path.join(output, "res", os.path.dirname(sheet))
    os.makedirs(folder, exist_ok=True)
    texture = os.path.basename(sheet).replace(".plist", ".png")
    atlas.write_to_png(os.path.join(folder, texture))
    with open(os.path.join(output, "res", sheet), "w", encoding="utf-8") as stream:
        json.dump({"texture": texture,
                   "frames": {name: {"x": x, "y": y, "width": w, "height": h}
                              for name, (x, y, w, h) in sorted(placements.items())}}, stream, indent=1)


@writer
def staff_sheets(output):
    write_sheet(output, "Piano/Staff.plist", FRAMES)
    write_sheet(output, "Piano/DrumsStaffSign.plist", DRUM_FRAMES)


# ---- digit textures of character-map labels: ten cells "0".."9" of the staff cells' sizes


def digit_strip(cell_w, cell_h, style, fill_width=False):
    def draw(ctx, w, h):
        # A label sets its digits one cell apart: in numbers of several digits, digits narrower
        # than the cell read as spaced out ("1 0"), so those ten share the size that fills it.
        size = cell_h * 0.8
        if fill_width:
            size = min(cell_h * 0.95, (cell_w - 1) / text_width("0", 1, "latin"))
        for digit in range(10):
            cx = digit * cell_w + cell_w / 2
            if style == "music":
                name = ("zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine")[digit]
                x0, y0, x1, y1 = bounds(name)
                scale = min((cell_h - 2) / (y1 - y0), (cell_w - 2) / (x1 - x0))
                draw_glyph(ctx, name, cx - (x0 + x1) / 2 * scale, cell_h / 2 + (y0 + y1) / 2 * scale, scale)
                set_colour(ctx, STAFF_INK)
                ctx.fill()
            else:
                caption(ctx, str(digit), cx, cell_h / 2, size, INK_SOFT if style == "soft" else STAFF_INK,
                        kind="latin")
    return draw, (cell_w * 10, cell_h)


# sizes of the staff cells our song maker writes (bar numbers, time signature, fingering)
picture("res/Piano/num_staff_bar.png", *digit_strip(10, 16, "soft", fill_width=True))
picture("res/Piano/num_staff_big.png", *digit_strip(24, 30, "music"))
picture("res/Piano/num_staff_little.png", *digit_strip(14, 20, "plain"))
picture("res/Piano/sign/num.png", *digit_strip(16, 22, "music"))
