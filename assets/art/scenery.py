"""Backgrounds and boards: the sky with hills and floating notes of the sign-in and menu pages,
the night stage of the games, and the paper boards that hold forms."""

import math
import random

import cairo

from kit import (CREAM, GRASS, GRASS_DARK, INK, NIGHT, NIGHT_LIGHT, PAPER_EDGE, SKY, SKY_LIGHT,
                 SUN, WHITE, BERRY, PINK, BLUE, circle, darker, lighter, panel, rgb, rounded_rect,
                 set_colour, vertical_gradient)


def cloud(ctx, cx, cy, size, alpha=0.9):
    set_colour(ctx, (1, 1, 1, alpha))
    for dx, dy, r in ((-0.55, 0.1, 0.42), (0, -0.15, 0.55), (0.55, 0.05, 0.45), (0.15, 0.2, 0.45),
                      (-0.2, 0.22, 0.4)):
        ctx.new_sub_path()
        ctx.arc(cx + dx * size, cy + dy * size, r * size, 0, 2 * math.pi)
    ctx.fill()


def eighth_note(ctx, x, y, size, colour, tilt=-0.35):
    """A friendly quaver: round head, stem and a curled flag."""
    ctx.save()
    ctx.translate(x, y)
    ctx.save()
    ctx.rotate(tilt)
    ctx.scale(1.25, 0.95)
    ctx.arc(0, 0, size * 0.28, 0, 2 * math.pi)
    ctx.restore()
    set_colour(ctx, colour)
    ctx.fill()
    stem_x = size * 0.31
    ctx.rectangle(stem_x - size * 0.07, -size * 0.95, size * 0.1, size * 0.95)
    ctx.fill()
    ctx.move_to(stem_x - size * 0.07, -size * 0.95)
    ctx.curve_to(stem_x + size * 0.2, -size * 0.7, stem_x + size * 0.55, -size * 0.55,
                 stem_x + size * 0.35, -size * 0.25)
    ctx.curve_to(stem_x + size * 0.4, -size * 0.5, stem_x + size * 0.15, -size * 0.62,
                 stem_x + size * 0.03, -size * 0.7)
    ctx.close_path()
    ctx.fill()
    ctx.restore()


def hills(ctx, w, h, horizon, colour_back, colour_front):
    ctx.move_to(0, h)
    ctx.line_to(0, horizon)
    ctx.curve_to(w * 0.25, horizon - h * 0.12, w * 0.45, horizon + h * 0.02, w * 0.62, horizon - h * 0.05)
    ctx.curve_to(w * 0.8, horizon - h * 0.12, w * 0.92, horizon - h * 0.02, w, horizon - h * 0.06)
    ctx.line_to(w, h)
    ctx.close_path()
    set_colour(ctx, colour_back)
    ctx.fill()
    ctx.move_to(0, h)
    ctx.line_to(0, horizon + h * 0.08)
    ctx.curve_to(w * 0.2, horizon + h * 0.0, w * 0.4, horizon + h * 0.14, w * 0.7, horizon + h * 0.06)
    ctx.curve_to(w * 0.85, horizon + h * 0.02, w * 0.95, horizon + h * 0.08, w, horizon + h * 0.05)
    ctx.line_to(w, h)
    ctx.close_path()
    set_colour(ctx, colour_front)
    ctx.fill()


def sky(ctx, w, h, seed=1, notes=True, ground=True, top=SKY, bottom=SKY_LIGHT, clouds=None,
        clear_of=None):
    """The day sky; `clouds`, a list of (x, y, size) in shares of the width and height, puts the
    clouds where a page leaves sky open instead of at random. `clear_of`, (left, top, right,
    bottom) in the same shares, is where a page lays a board over the sky: no note reaches into
    it, so none peeks out from behind the board's edge."""
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vertical_gradient(0, h, top, bottom))
    ctx.fill()
    # sun glow top right
    glow = cairo.RadialGradient(w * 0.85, h * 0.12, 0, w * 0.85, h * 0.12, h * 0.45)
    glow.add_color_stop_rgba(0, 1, 0.95, 0.7, 0.7)
    glow.add_color_stop_rgba(1, 1, 0.95, 0.7, 0)
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(glow)
    ctx.fill()
    rng = random.Random(seed)
    if clouds is None:
        for i in range(5):
            cloud(ctx, rng.uniform(0.05, 0.95) * w, rng.uniform(0.08, 0.42) * h, rng.uniform(0.04, 0.07) * w,
                  rng.uniform(0.55, 0.85))
    for x, y, size in clouds or ():
        cloud(ctx, x * w, y * h, size * w, 0.8)
    if ground:
        hills(ctx, w, h, h * 0.8, lighter(GRASS, 0.25), GRASS)
    if notes:
        colours = [lighter(PINK, 0.2), lighter(BLUE, 0.2), lighter(SUN, 0.1), lighter(BERRY, 0.3)]
        board = clear_of and (clear_of[0] * w, clear_of[1] * h, clear_of[2] * w, clear_of[3] * h)
        for i in range(9):
            x = rng.uniform(0.03, 0.97) * w
            y = rng.uniform(0.15, 0.75) * h
            size = rng.uniform(0.028, 0.045) * w
            tilt = rng.uniform(-0.5, 0.1)
            if board and note_reaches_into(x, y, size, tilt, board):
                continue
            colour = colours[i % len(colours)]
            eighth_note(ctx, x, y, size, (colour[0], colour[1], colour[2], 0.55), tilt)


def note_reaches_into(x, y, size, tilt, area):
    """Whether the eighth note drawn at (x, y) touches area (left, top, right, bottom)."""
    ink = cairo.RecordingSurface(cairo.CONTENT_ALPHA, None)
    eighth_note(cairo.Context(ink), x, y, size, (0, 0, 0, 1), tilt)
    ink_x, ink_y, ink_w, ink_h = ink.ink_extents()
    left, top, right, bottom = area
    return ink_x < right and ink_x + ink_w > left and ink_y < bottom and ink_y + ink_h > top


def stage_night(ctx, w, h, seed=3):
    """The games' backdrop: a calm deep blue with soft lights, so falling notes stand out."""
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vertical_gradient(0, h, darker(NIGHT, 0.25), NIGHT_LIGHT))
    ctx.fill()
    rng = random.Random(seed)
    for i in range(26):
        x, y = rng.uniform(0, w), rng.uniform(0, h * 0.7)
        r = rng.uniform(1.5, 4.0) * w / 1920
        circle(ctx, x, y, r, (1, 1, 1, rng.uniform(0.25, 0.6)))
    for i in range(6):
        x = rng.uniform(0.05, 0.95) * w
        g = cairo.RadialGradient(x, h, 0, x, h, h * 0.6)
        colour = [PINK, BLUE, BERRY][i % 3]
        g.add_color_stop_rgba(0, colour[0], colour[1], colour[2], 0.16)
        g.add_color_stop_rgba(1, colour[0], colour[1], colour[2], 0)
        ctx.rectangle(0, 0, w, h)
        ctx.set_source(g)
        ctx.fill()


def notebook(ctx, w, h, rings=True, colour=CREAM):
    """The account pages' board: a cream card with a soft shadow and binder rings on top."""
    margin = w * 0.02
    top = h * 0.06 if rings else margin
    panel(ctx, margin, top, w - 2 * margin, h - top - margin * 1.6, w * 0.035, colour, PAPER_EDGE, w * 0.006,
          shadow=w * 0.012)
    # a faint border band inside
    rounded_rect(ctx, margin + w * 0.02, top + w * 0.02, w - 2 * margin - w * 0.04,
                 h - top - margin * 1.6 - w * 0.04, w * 0.025)
    ctx.set_line_width(w * 0.003)
    ctx.set_dash([w * 0.012, w * 0.008])
    set_colour(ctx, (PAPER_EDGE[0], PAPER_EDGE[1], PAPER_EDGE[2], 0.9))
    ctx.stroke()
    ctx.set_dash([])
    if rings:
        # short binder rings over the top edge, three on each side: the pages' titles sit in
        # the middle of the edge
        for x in [w * (0.17 + 0.06 * i) for i in range(3)] + [w * (0.71 + 0.06 * i) for i in range(3)]:
            rounded_rect(ctx, x - w * 0.008, top - h * 0.045, w * 0.016, h * 0.06, w * 0.008)
            ctx.set_source(vertical_gradient(top - h * 0.045, top + h * 0.015, rgb("#B8C0D8"), rgb("#8890B0")))
            ctx.fill()
