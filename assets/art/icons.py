"""Symbols drawn on round buttons: thick, rounded strokes a child reads at a glance. Each takes
the centre, the symbol's size and its colour."""

import math

import cairo

from kit import WHITE, circle, rounded_rect, set_colour, star_path


def _stroke(ctx, colour, width):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(width)
    set_colour(ctx, colour)
    ctx.stroke()


def play(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx - s * 0.28, cy - s * 0.38)
    ctx.line_to(cx + s * 0.42, cy)
    ctx.line_to(cx - s * 0.28, cy + s * 0.38)
    ctx.close_path()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.12)
    set_colour(ctx, colour)
    ctx.fill_preserve()
    ctx.stroke()


def pause(ctx, cx, cy, s, colour=WHITE):
    for dx in (-0.2, 0.2):
        rounded_rect(ctx, cx + dx * s - s * 0.1, cy - s * 0.38, s * 0.2, s * 0.76, s * 0.08)
    set_colour(ctx, colour)
    ctx.fill()


def arrow_left(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx + s * 0.38, cy)
    ctx.line_to(cx - s * 0.3, cy)
    ctx.move_to(cx - s * 0.02, cy - s * 0.3)
    ctx.line_to(cx - s * 0.34, cy)
    ctx.line_to(cx - s * 0.02, cy + s * 0.3)
    _stroke(ctx, colour, s * 0.16)


def chevron(ctx, cx, cy, s, colour=WHITE, down=True):
    d = 1 if down else -1
    ctx.move_to(cx - s * 0.3, cy - d * s * 0.14)
    ctx.line_to(cx, cy + d * s * 0.16)
    ctx.line_to(cx + s * 0.3, cy - d * s * 0.14)
    _stroke(ctx, colour, s * 0.14)


def cross(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx - s * 0.28, cy - s * 0.28)
    ctx.line_to(cx + s * 0.28, cy + s * 0.28)
    ctx.move_to(cx + s * 0.28, cy - s * 0.28)
    ctx.line_to(cx - s * 0.28, cy + s * 0.28)
    _stroke(ctx, colour, s * 0.15)


def tick(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx - s * 0.32, cy + s * 0.0)
    ctx.line_to(cx - s * 0.08, cy + s * 0.26)
    ctx.line_to(cx + s * 0.34, cy - s * 0.24)
    _stroke(ctx, colour, s * 0.16)


def house(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx - s * 0.4, cy - s * 0.02)
    ctx.line_to(cx, cy - s * 0.38)
    ctx.line_to(cx + s * 0.4, cy - s * 0.02)
    _stroke(ctx, colour, s * 0.13)
    rounded_rect(ctx, cx - s * 0.27, cy - s * 0.06, s * 0.54, s * 0.42, s * 0.06)
    set_colour(ctx, colour)
    ctx.fill()


def restart(ctx, cx, cy, s, colour=WHITE):
    r = s * 0.3
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, -math.pi * 0.35, math.pi * 1.35)
    _stroke(ctx, colour, s * 0.13)
    # arrow head at the arc's start
    a = -math.pi * 0.35
    tip = (cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.move_to(tip[0] - s * 0.2, tip[1] - s * 0.06)
    ctx.line_to(tip[0] + s * 0.04, tip[1] + s * 0.02)
    ctx.line_to(tip[0] - s * 0.02, tip[1] - s * 0.24)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.05)
    ctx.fill_preserve()
    ctx.stroke()


def loop(ctx, cx, cy, s, colour=WHITE):
    """Two arrows chasing round: play a part again and again."""
    r = s * 0.3
    for start in (0.1, 1.1):
        ctx.new_sub_path()
        ctx.arc(cx, cy, r, math.pi * start, math.pi * (start + 0.75))
        _stroke(ctx, colour, s * 0.12)
        a = math.pi * (start + 0.75)
        tip = (cx + r * math.cos(a), cy + r * math.sin(a))
        tangent = (-math.sin(a), math.cos(a))
        normal = (math.cos(a), math.sin(a))
        ctx.move_to(tip[0] + tangent[0] * s * 0.16, tip[1] + tangent[1] * s * 0.16)
        ctx.line_to(tip[0] + normal[0] * s * 0.12, tip[1] + normal[1] * s * 0.12)
        ctx.line_to(tip[0] - normal[0] * s * 0.12, tip[1] - normal[1] * s * 0.12)
        ctx.close_path()
        set_colour(ctx, colour)
        ctx.fill()


def loop_ab(ctx, cx, cy, s, colour=WHITE):
    loop(ctx, cx, cy, s * 1.1, colour)
    from kit import caption
    caption(ctx, "AB", cx, cy, s * 0.28, colour, kind="round")


def metronome(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx - s * 0.18, cy - s * 0.38)
    ctx.line_to(cx + s * 0.18, cy - s * 0.38)
    ctx.line_to(cx + s * 0.32, cy + s * 0.38)
    ctx.line_to(cx - s * 0.32, cy + s * 0.38)
    ctx.close_path()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.1)
    set_colour(ctx, colour)
    ctx.stroke()
    ctx.move_to(cx, cy + s * 0.22)
    ctx.line_to(cx + s * 0.22, cy - s * 0.32)
    _stroke(ctx, colour, s * 0.08)
    circle(ctx, cx + s * 0.13, cy - s * 0.1, s * 0.07, colour)


def speaker(ctx, cx, cy, s, colour=WHITE, muted=False):
    ctx.move_to(cx - s * 0.36, cy - s * 0.12)
    ctx.line_to(cx - s * 0.18, cy - s * 0.12)
    ctx.line_to(cx + s * 0.04, cy - s * 0.32)
    ctx.line_to(cx + s * 0.04, cy + s * 0.32)
    ctx.line_to(cx - s * 0.18, cy + s * 0.12)
    ctx.line_to(cx - s * 0.36, cy + s * 0.12)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.06)
    ctx.fill_preserve()
    ctx.stroke()
    if muted:
        ctx.move_to(cx + s * 0.16, cy - s * 0.14)
        ctx.line_to(cx + s * 0.4, cy + s * 0.14)
        ctx.move_to(cx + s * 0.4, cy - s * 0.14)
        ctx.line_to(cx + s * 0.16, cy + s * 0.14)
        _stroke(ctx, colour, s * 0.09)
    else:
        for r in (0.18, 0.32):
            ctx.new_sub_path()
            ctx.arc(cx + s * 0.06, cy, s * r, -0.8, 0.8)
            _stroke(ctx, colour, s * 0.07)


def hand(ctx, cx, cy, s, colour=WHITE, left=True):
    """A mitten hand with the thumb on its side, and the letter of the hand on the palm."""
    from kit import caption
    ctx.save()
    ctx.translate(cx, cy)
    if not left:
        ctx.scale(-1, 1)
    for i, (dx, top) in enumerate(((-0.2, -0.36), (-0.07, -0.42), (0.06, -0.4), (0.19, -0.32))):
        rounded_rect(ctx, dx * s - s * 0.06, top * s, s * 0.12, s * 0.4, s * 0.06)
    rounded_rect(ctx, -s * 0.27, -s * 0.08, s * 0.53, s * 0.44, s * 0.16)
    ctx.save()
    ctx.translate(s * 0.28, s * 0.04)
    ctx.rotate(-0.7)
    rounded_rect(ctx, -s * 0.06, -s * 0.22, s * 0.12, s * 0.3, s * 0.06)
    ctx.restore()
    set_colour(ctx, colour)
    ctx.fill()
    ctx.restore()


def finger_number(ctx, cx, cy, s, colour=WHITE):
    hand(ctx, cx - s * 0.08, cy + s * 0.04, s * 0.85, colour, True)


def slow(ctx, cx, cy, s, colour=WHITE):
    """A snail: slow practice."""
    ctx.new_sub_path()
    ctx.arc(cx - s * 0.02, cy - s * 0.02, s * 0.26, 0, 2 * math.pi)
    ctx.set_line_width(s * 0.09)
    set_colour(ctx, colour)
    ctx.stroke()
    ctx.new_sub_path()
    ctx.arc(cx - s * 0.02, cy - s * 0.02, s * 0.1, 0, 2 * math.pi)
    ctx.fill()
    ctx.move_to(cx - s * 0.42, cy + s * 0.3)
    ctx.line_to(cx + s * 0.36, cy + s * 0.3)
    _stroke(ctx, colour, s * 0.1)
    ctx.move_to(cx + s * 0.3, cy + s * 0.28)
    ctx.line_to(cx + s * 0.4, cy - s * 0.12)
    _stroke(ctx, colour, s * 0.08)
    circle(ctx, cx + s * 0.41, cy - s * 0.16, s * 0.06, colour)


def fast(ctx, cx, cy, s, colour=WHITE):
    for dx in (-0.18, 0.14):
        ctx.move_to(cx + dx * s - s * 0.14, cy - s * 0.3)
        ctx.line_to(cx + dx * s + s * 0.16, cy)
        ctx.line_to(cx + dx * s - s * 0.14, cy + s * 0.3)
        _stroke(ctx, colour, s * 0.13)


def skip(ctx, cx, cy, s, colour=WHITE, forward=True):
    ctx.save()
    ctx.translate(cx, cy)
    if not forward:
        ctx.scale(-1, 1)
    ctx.move_to(-s * 0.3, -s * 0.3)
    ctx.line_to(s * 0.14, 0)
    ctx.line_to(-s * 0.3, s * 0.3)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(s * 0.08)
    ctx.fill_preserve()
    ctx.stroke()
    rounded_rect(ctx, s * 0.18, -s * 0.3, s * 0.12, s * 0.6, s * 0.05)
    ctx.fill()
    ctx.restore()


def download(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx, cy - s * 0.34)
    ctx.line_to(cx, cy + s * 0.1)
    ctx.move_to(cx - s * 0.2, cy - s * 0.08)
    ctx.line_to(cx, cy + s * 0.12)
    ctx.line_to(cx + s * 0.2, cy - s * 0.08)
    ctx.move_to(cx - s * 0.3, cy + s * 0.32)
    ctx.line_to(cx + s * 0.3, cy + s * 0.32)
    _stroke(ctx, colour, s * 0.12)


def globe(ctx, cx, cy, s, colour=WHITE):
    ctx.new_sub_path()
    ctx.arc(cx, cy, s * 0.36, 0, 2 * math.pi)
    ctx.move_to(cx - s * 0.36, cy)
    ctx.line_to(cx + s * 0.36, cy)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(0.45, 1)
    ctx.new_sub_path()
    ctx.arc(0, 0, s * 0.36, 0, 2 * math.pi)
    ctx.restore()
    _stroke(ctx, colour, s * 0.07)


def star(ctx, cx, cy, s, colour=WHITE):
    star_path(ctx, cx, cy, s * 0.45, s * 0.22, round_corners=0.18)
    set_colour(ctx, colour)
    ctx.fill()


def person(ctx, cx, cy, s, colour=WHITE):
    circle(ctx, cx, cy - s * 0.16, s * 0.18, colour)
    ctx.new_sub_path()
    ctx.arc(cx, cy + s * 0.42, s * 0.34, math.pi, 2 * math.pi)
    ctx.close_path()
    set_colour(ctx, colour)
    ctx.fill()


def plus(ctx, cx, cy, s, colour=WHITE):
    ctx.move_to(cx - s * 0.3, cy)
    ctx.line_to(cx + s * 0.3, cy)
    ctx.move_to(cx, cy - s * 0.3)
    ctx.line_to(cx, cy + s * 0.3)
    _stroke(ctx, colour, s * 0.15)


def book(ctx, cx, cy, s, colour=WHITE):
    for side in (-1, 1):
        ctx.move_to(cx, cy - s * 0.22)
        ctx.curve_to(cx + side * s * 0.12, cy - s * 0.32, cx + side * s * 0.3, cy - s * 0.32,
                     cx + side * s * 0.4, cy - s * 0.26)
        ctx.line_to(cx + side * s * 0.4, cy + s * 0.28)
        ctx.curve_to(cx + side * s * 0.3, cy + s * 0.22, cx + side * s * 0.12, cy + s * 0.22, cx, cy + s * 0.32)
        ctx.close_path()
    set_colour(ctx, colour)
    ctx.fill()


def two_notes(ctx, cx, cy, s, colour=WHITE):
    """Two beamed notes: the accompaniment plays along."""
    for dx in (-0.22, 0.22):
        ctx.save()
        ctx.translate(cx + dx * s - s * 0.06, cy + s * 0.26)
        ctx.rotate(-0.35)
        ctx.scale(1.3, 1)
        ctx.arc(0, 0, s * 0.12, 0, 2 * math.pi)
        ctx.restore()
        set_colour(ctx, colour)
        ctx.fill()
        ctx.rectangle(cx + dx * s + s * 0.06, cy - s * 0.34, s * 0.07, s * 0.6)
        ctx.fill()
    ctx.move_to(cx - s * 0.16, cy - s * 0.34)
    ctx.line_to(cx + s * 0.35, cy - s * 0.42)
    ctx.line_to(cx + s * 0.35, cy - s * 0.28)
    ctx.line_to(cx - s * 0.16, cy - s * 0.2)
    ctx.close_path()
    ctx.fill()
