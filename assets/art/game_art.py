"""Pictures of the two games: keyboards, falling notes, the top bar and its controls, the pause
board, combo bars, the staff game's paper, cursor and marks (res/image/GVgameLayerImage/,
res/image/staffLayerNew/, res/image/Stave/)."""

import math

import cairo

import icons
from catalogue import picture
from kit import (BERRY, BLUE, CORAL, CREAM, GOLD, GREY, INK, MINT, NIGHT, NIGHT_LIGHT, PAPER_EDGE,
                 PINK, SKY, SKY_LIGHT, SUN, WHITE, candy, caption, circle, darker, lighter, panel, rgb,
                 rounded_rect, set_colour, vertical_gradient)
from scenery import eighth_note, sky, stage_night
from signin_art import button_pair

GAME = "res/image/GVgameLayerImage/"
STAFF = "res/image/staffLayerNew/"
KEY_PRESSED = rgb("#FFE27A")

# ---- keys: white, black, pressed (the hand's colour flashes over them: effects_art)


def white_key(pressed):
    def draw(ctx, w, h):
        r = w * 0.18
        ctx.move_to(1, 0)
        ctx.line_to(w - 1, 0)
        ctx.line_to(w - 1, h - r - 1)
        ctx.arc(w - 1 - r, h - r - 1, r, 0, math.pi / 2)
        ctx.arc(1 + r, h - r - 1, r, math.pi / 2, math.pi)
        ctx.close_path()
        top, bottom = (WHITE, rgb("#E9ECF4")) if not pressed else (lighter(KEY_PRESSED, 0.4), KEY_PRESSED)
        ctx.set_source(vertical_gradient(0, h, top, bottom))
        ctx.fill_preserve()
        ctx.set_line_width(2)
        set_colour(ctx, rgb("#B9BFD0"))
        ctx.stroke()
        if not pressed:
            rounded_rect(ctx, 3, h - h * 0.06 - 3, w - 6, h * 0.06, r * 0.6)
            set_colour(ctx, rgb("#D5DAE6"))
            ctx.fill()
    return draw


def black_key(pressed):
    """Ink, as the music is: a narrow sheen down one side and a slightly lighter front, no
    light panel that would turn the key grey."""
    def draw(ctx, w, h):
        r = w * 0.22
        rounded_rect(ctx, 0, -r, w, h + r, r)
        colour = darker(INK, 0.35) if not pressed else darker(KEY_PRESSED, 0.25)
        ctx.set_source(vertical_gradient(0, h, colour, lighter(colour, 0.06)))
        ctx.fill()
        if not pressed:
            rounded_rect(ctx, w * 0.14, h * 0.04, w * 0.14, h * 0.76, w * 0.07)
            ctx.set_source(vertical_gradient(0, h * 0.8, (1, 1, 1, 0.0), (1, 1, 1, 0.13)))
            ctx.fill()
            rounded_rect(ctx, w * 0.08, h * 0.86, w * 0.84, h * 0.1, r * 0.5)
            set_colour(ctx, lighter(colour, 0.1))
            ctx.fill()
    return draw


for folder in (GAME, STAFF):
    picture(folder + "whitekey.png", white_key(False))
    picture(folder + "whitekey_press.png", white_key(True))
    picture(folder + "blackkey.png", black_key(False))
    picture(folder + "blackkey_press.png", black_key(True))

# ---- falling notes: a round gem per hand and key kind, long bodies, finger numbers

HANDS = {"left": BLUE, "right": PINK}
NOTE_BIG = (60, 60)
NOTE_SMALL = (42, 60)


def note_head(colour):
    """A rounded gem filling the picture: square over a white key, a tall pill over a black one."""
    def draw(ctx, w, h):
        dw, dh = w - 4, h - 4
        x, y = 2, 2
        r = min(dw, dh) * 0.42
        rounded_rect(ctx, x, y, dw, dh, r)
        set_colour(ctx, darker(colour, 0.25))
        ctx.fill()
        rounded_rect(ctx, x + 2, y + 1, dw - 4, dh - 5, r - 1)
        ctx.set_source(vertical_gradient(y, y + dh, lighter(colour, 0.35), colour))
        ctx.fill()
        rounded_rect(ctx, x + dw * 0.2, y + dh * 0.1, dw * 0.6, dh * 0.2, dh * 0.1)
        set_colour(ctx, (1, 1, 1, 0.5))
        ctx.fill()
    return draw


def note_body(colour):
    """The hold bar between a long note's two heads: a solid candy stick in the hand's colour.
    The game stretches it to the note's length, so it changes only across, and its ends lie
    under the heads."""
    def draw(ctx, w, h):
        left, right = w * 0.08, w * 0.92
        ctx.rectangle(left, 0, right - left, h)
        set_colour(ctx, darker(colour, 0.3))
        ctx.fill()
        g = cairo.LinearGradient(left + 3, 0, right - 3, 0)
        g.add_color_stop_rgba(0, *darker(colour, 0.08)[:3], 1)
        g.add_color_stop_rgba(0.3, *lighter(colour, 0.25)[:3], 1)
        g.add_color_stop_rgba(0.7, *colour[:3], 1)
        g.add_color_stop_rgba(1, *darker(colour, 0.12)[:3], 1)
        ctx.rectangle(left + 3, 0, right - left - 6, h)
        ctx.set_source(g)
        ctx.fill()
        # a light core runs up the bar
        ctx.rectangle(w * 0.3, 0, w * 0.12, h)
        set_colour(ctx, (1, 1, 1, 0.5))
        ctx.fill()
    return draw


for hand, colour in HANDS.items():
    picture(GAME + "gamelayer_%snote_big_4.png" % hand, note_head(colour), NOTE_BIG)
    picture(GAME + "gamelayer_%snote_small_4.png" % hand, note_head(darker(colour, 0.1)), NOTE_SMALL)
for shade, colour in (("blue", BLUE), ("pink", PINK)):
    picture(GAME + "gamelayer_%sMiddle_big_back_4.png" % shade, note_body(colour), (52, 100))
    # narrowed to 0.6 by the game
    picture(GAME + "gamelayer_%sMiddle_small_back_4.png" % shade, note_body(darker(colour, 0.1)), (52, 100))


def finger(colour, number):
    def draw(ctx, w, h):
        circle(ctx, w / 2, h / 2, w / 2 - 1, WHITE)
        caption(ctx, str(number), w / 2, h / 2, h * 0.62, darker(colour, 0.2), kind="round")
    return draw


for shade, colour in (("blue", BLUE), ("pink", PINK)):
    for number in range(1, 6):
        picture(GAME + "gamelayer_finger_%s%d.png" % (shade, number), finger(colour, number), (28, 28))


def bar_line(ctx, w, h):
    """A bar's start falling with the notes: a faint guide, quieter than any note."""
    ctx.rectangle(0, 0, w, h)
    g = cairo.LinearGradient(0, 0, w, 0)
    for stop, alpha in ((0, 0), (0.1, 0.13), (0.9, 0.13), (1, 0)):
        g.add_color_stop_rgba(stop, 1, 1, 1, alpha)
    ctx.set_source(g)
    ctx.fill()


picture(GAME + "gamelayer_noteline.png", bar_line, (1920, 3))

# ---- backdrops


def falling_bg(ctx, w, h):
    stage_night(ctx, w, h)
    # lane guides on the white keys' edges of the 49-key keyboard
    lane = w / 29
    for i in range(1, 29):
        ctx.rectangle(i * lane - 1, 0, 2, h)
        set_colour(ctx, (1, 1, 1, 0.05 if i % 7 not in (0, 3) else 0.1))
        ctx.fill()


picture(GAME + "gamelayer_bg.png", falling_bg)
# no clouds: the paper covers most of the sky, and clouds would peek out around it
picture(STAFF + "stafflayer_bg.png", lambda ctx, w, h: sky(ctx, w, h, seed=61, notes=False, clouds=[]))


def staff_paper(ctx, w, h):
    panel(ctx, 16, 10, w - 32, h - 26, 36, CREAM, PAPER_EDGE, 5, shadow=10)


picture(STAFF + "stafflayer_paper.png", staff_paper)


def channel(ctx, w, h):
    rounded_rect(ctx, 2, 0, w - 4, h, (w - 4) / 2)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, *GOLD[:3], 0.0)
    g.add_color_stop_rgba(0.7, *GOLD[:3], 0.25)
    g.add_color_stop_rgba(1, *GOLD[:3], 0.5)
    ctx.set_source(g)
    ctx.fill()


picture(STAFF + "channel.png", channel)


def top_bar(ctx, w, h):
    # opaque: falling notes pass under it
    rounded_rect(ctx, -40, -40, w + 80, h + 40 - 6, 40)
    ctx.set_source(vertical_gradient(0, h, rgb("#242847"), rgb("#323769")))
    ctx.fill()
    ctx.rectangle(0, h - 8, w, 4)
    set_colour(ctx, (1, 1, 1, 0.12))
    ctx.fill()


picture(GAME + "gamelayer_topbar.png", top_bar)


def song_board(ctx, w, h):
    """The song's name and score, opaque so that falling notes pass under it; it reads on the
    night of the falling notes and above the staff game's paper."""
    panel(ctx, 5, 4, w - 10, h - 12, (h - 12) / 2, vertical_gradient(4, h - 8, rgb("#323769"), rgb("#242847")),
          lighter(BERRY, 0.35), 3, shadow=5)


picture(GAME + "gamelayer_topbg.png", song_board)
picture(STAFF + "stafflayer_topbg.png", song_board)  # the staff game's: the name only
picture(GAME + "gamelayer_nameback.png",
        lambda ctx, w, h: panel(ctx, 2, 2, w - 4, h - 4, (h - 4) / 2, rgb("#1A1D38"), None))


def progress_bar(ctx, w, h):
    rounded_rect(ctx, 1, 1, w - 2, h - 2, (h - 2) / 2)
    g = cairo.LinearGradient(0, 0, w, 0)
    g.add_color_stop_rgba(0, *MINT)
    g.add_color_stop_rgba(0.5, *SUN)
    g.add_color_stop_rgba(1, *PINK)
    ctx.set_source(g)
    ctx.fill()
    rounded_rect(ctx, 4, 3, w - 8, (h - 6) * 0.4, (h - 6) * 0.2)
    set_colour(ctx, (1, 1, 1, 0.35))
    ctx.fill()


picture(GAME + "gamelayer_progress.png", progress_bar)


def clock_face(ctx, w, h):
    r = min(w, h) / 2 - 4
    circle(ctx, w / 2, h / 2 + 3, r, darker(SKY, 0.35))
    circle(ctx, w / 2, h / 2, r, WHITE)
    circle(ctx, w / 2, h / 2, r * 0.86, lighter(SKY, 0.7))
    for i in range(12):
        a = i * math.pi / 6
        ro = r * 0.78
        circle(ctx, w / 2 + ro * math.cos(a), h / 2 + ro * math.sin(a), r * (0.07 if i % 3 == 0 else 0.04), INK)
    circle(ctx, w / 2, h / 2, r * 0.09, CORAL)


def clock_hand(colour):
    def draw(ctx, w, h):
        rounded_rect(ctx, 0, 0, w, h, w / 2)
        set_colour(ctx, colour)
        ctx.fill()
    return draw


picture(GAME + "gamelayer_clock.png", clock_face)
picture(GAME + "gamelayer_clocklong.png", clock_hand(INK))
picture(GAME + "gamelayer_clockshort.png", clock_hand(CORAL))


def combo_bar(ctx, w, h):
    rounded_rect(ctx, 2, 0, w - 4, h, (w - 4) / 2)
    ctx.set_source(vertical_gradient(0, h, PINK, SUN))
    ctx.fill()
    rounded_rect(ctx, 6, 4, (w - 12) * 0.4, h - 8, (w - 12) * 0.2)
    set_colour(ctx, (1, 1, 1, 0.35))
    ctx.fill()


picture(GAME + "gamelayer_combo_left.png", combo_bar)
picture(GAME + "gamelayer_combo_right.png", combo_bar)


def combo_glow(ctx, w, h):
    for i in range(8, 0, -1):
        grow = i * 3
        rounded_rect(ctx, 20 - grow, 20 - grow, w - 40 + 2 * grow, h - 40 + 2 * grow, (w - 40) / 2 + grow)
        set_colour(ctx, (1, 0.85, 0.4, 0.05))
        ctx.fill()
    rounded_rect(ctx, 20, 20, w - 40, h - 40, (w - 40) / 2)
    ctx.set_line_width(4)
    set_colour(ctx, (1, 1, 1, 0.6))
    ctx.stroke()


picture(GAME + "gamelayer_combo_glow.png", combo_glow)


def key_glow(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vertical_gradient(0, h, (1, 0.85, 0.4, 0), (1, 0.85, 0.4, 0.45)))
    ctx.fill()


picture(GAME + "gamelayer_glow.png", key_glow)


def hit_line(ctx, w, h):
    rounded_rect(ctx, 0, 0, w, h, h / 2)
    g = cairo.LinearGradient(0, 0, w, 0)
    for stop, colour in ((0, BLUE), (0.5, WHITE), (1, PINK)):
        g.add_color_stop_rgba(stop, *colour)
    ctx.set_source(g)
    ctx.fill()


picture(GAME + "gamelayer_line.png", hit_line)

# ---- controls


def round_control(colour, symbol, state="normal"):
    def draw(ctx, w, h):
        d = min(w, h) - 2
        sink = candy(ctx, (w - d) / 2, (h - d) / 2, d, d, colour, state, radius=d / 2)
        symbol(ctx, w / 2, h / 2 - d * 0.045 + sink, d * 0.52, WHITE if state != "disabled" else rgb("#F2F3F7"))
    return draw


def controls(folder, names, with_off=False):
    for name, colour, symbol in names:
        picture(folder + name + ".png", round_control(colour, symbol))
        picture(folder + name + "_touch.png", round_control(colour, symbol, "pressed"))
        if with_off:
            picture(folder + name + "_off.png", round_control(colour, symbol, "disabled"), (100, 100))


def left_hand(ctx, cx, cy, s, c):
    icons.hand(ctx, cx, cy, s, c, True)


def right_hand(ctx, cx, cy, s, c):
    icons.hand(ctx, cx, cy, s, c, False)


controls(GAME, [
    ("gamelayer_play", MINT, icons.play),
    ("gamelayer_metronome", BERRY, icons.metronome),
    ("gamelayer_lefthand", BLUE, left_hand),
    ("gamelayer_righthand", PINK, right_hand),
    ("gamelayer_fingers", SUN, icons.finger_number),
    ("gamelayer_loop", BERRY, icons.loop),
    ("gamelayer_reset", BLUE, icons.restart),
    ("gamelayer_slow", MINT, icons.slow),
    ("gamelayer_acc", SUN, icons.fast),
    ("gamelayer_resume", MINT, icons.play),
])
# The accompaniment switch: all sound, the piano muted, everything muted.
picture(GAME + "gamelayer_mute.png", round_control(CORAL, icons.speaker))
picture(GAME + "gamelayer_mute_touch.png",
        round_control(CORAL, lambda ctx, cx, cy, s, c: icons.speaker(ctx, cx, cy, s, c, True), "pressed"))
picture(GAME + "gamelayer_mutepiano_touch.png",
        round_control(BLUE, lambda ctx, cx, cy, s, c: icons.speaker(ctx, cx, cy, s, c, True), "pressed"), (130, 130))
picture(GAME + "gamelayer_mute_disabled.png", round_control(CORAL, icons.speaker, "disabled"))
button_pair(GAME + "gamelayer_button.png", GAME + "gamelayer_button_touch.png", BERRY)

controls(STAFF, [
    ("stafflayer_bantan", BERRY, icons.two_notes),
    ("stafflayer_last", BLUE, lambda ctx, cx, cy, s, c: icons.skip(ctx, cx, cy, s, c, False)),
    ("stafflayer_next", BLUE, icons.skip),
    ("stafflayer_lefthand", BLUE, left_hand),
    ("stafflayer_righthand", PINK, right_hand),
    ("stafflayer_loopAandB", SUN, icons.loop_ab),
    ("stafflayer_mutestaff", CORAL, icons.speaker),
], with_off=True)


def pause_board(ctx, w, h):
    panel(ctx, 16, 16, w - 32, h - 44, 60, (0.97, 0.96, 1.0, 0.97), lighter(BERRY, 0.4), 8, shadow=20)
    rounded_rect(ctx, 16, 16, w - 32, 110, 60)
    ctx.set_source(vertical_gradient(16, 126, lighter(BERRY, 0.2), BERRY))
    ctx.fill()
    for x in (0.1, 0.9):
        eighth_note(ctx, w * x, 100, 60, (1, 1, 1, 0.7), -0.2)


picture(GAME + "gamelayer_pauseboard.png", pause_board)
picture(GAME + "gamelayer_speedbg.png",
        lambda ctx, w, h: panel(ctx, 4, 4, w - 8, h - 12, (h - 8) / 2, lighter(BERRY, 0.75), lighter(BERRY, 0.4), 4))

# ---- staff game: cursor, ball, marks


# The game hangs the cursor by its top 50 pixels above the treble staff's top line and stretches
# it 1.3 times; the ball picture hangs from 39 pixels above that top and rises 39 more on each
# beat. Both pictures leave their tops empty, so the bar covers just the grand staff, from the
# treble staff's top line to the bass staff's bottom line, and the ball rests on that top line.
CURSOR_SIZE = (14, 189)
CURSOR_GAP = 38        # empty top of the cursor, in its own (unstretched) pixels
BALL_SIZE = (30, 90)   # the ball at the bottom, its top 60 pixels of empty picture


def cursor(ctx, w, h):
    top = CURSOR_GAP
    rounded_rect(ctx, 0, top, w, h - top, w / 2)
    ctx.set_source(vertical_gradient(top, h, (1, 0.6, 0.2, 0.22), (1, 0.55, 0.2, 0.4)))
    ctx.fill()
    rounded_rect(ctx, w * 0.32, top, w * 0.36, h - top, w * 0.18)
    set_colour(ctx, (1, 0.5, 0.15, 0.9))
    ctx.fill()


def ball(ctx, w, h):
    r = w / 2 - 1
    circle(ctx, w / 2, h - r - 1, r, CORAL)
    circle(ctx, w * 0.4, h - r * 1.25, r * 0.3, (1, 1, 1, 0.6))


picture("res/image/Stave/Cursor.png", cursor, CURSOR_SIZE)
picture("res/image/Stave/Cursor-01.png", ball, BALL_SIZE)


def mark(colour, symbol, edge, rim, symbol_at=(0.5, 0.5)):
    def draw(ctx, w, h):
        circle(ctx, w / 2, h / 2, w / 2 - 1, edge)
        circle(ctx, w / 2, h / 2, w / 2 - 1 - rim, colour)
        symbol(ctx, w * symbol_at[0], h * symbol_at[1], w * 0.6, WHITE)
    return draw


# A note played in time: the game lays the mark under the note head, a little left of it and
# higher, so the tick sits towards the upper left where the head leaves the mark open.
picture(STAFF + "staff_correct.png", mark(MINT, icons.tick, WHITE, 4, (0.4, 0.4)), (48, 48))
# A key that matched nothing: a red badge with a white cross and an ink rim, big and bold
# enough to read on the paper while it fades.
picture(STAFF + "staff_wrong.png", mark(darker(CORAL, 0.2), icons.cross, INK, 5), (72, 72))
