"""Pictures of the home page, the mode cards, the course and song lists and the result screen
(res/image/, res/other/, res/public/)."""

import math

import cairo

import icons
from catalogue import picture
from kit import (BERRY, BLUE, CORAL, CREAM, GOLD, GREY, INK, INK_SOFT, MINT, PAPER_EDGE, PINK, SKY,
                 SUN, WHITE, candy, caption, circle, darker, lighter, panel, rgb, rounded_rect,
                 set_colour, star_path, vertical_gradient)
from scenery import eighth_note, sky
from signin_art import button_pair, round_button_pair

HOME = "res/image/GVHomePageLayer/"
COURSE = "res/image/GVCourseMusicLayer/"
ITEM = "res/image/item/"
RESULT = "res/image/GVSIngleGameOverLayer/"

# ---- shared: back button, message strip

round_button_pair("res/public/back.png", "res/public/back_touch.png", CORAL, icons.arrow_left)
picture("res/public/message_bg.png",
        lambda ctx, w, h: panel(ctx, 6, 6, w - 12, h - 16, (h - 12) / 2, (0.24, 0.23, 0.39, 0.88), None, shadow=8))

# ---- home page


def home_bg(ctx, w, h):
    sky(ctx, w, h, seed=21)
    # a little stage of piano keys along the hills
    keys = 22
    key_w = w / keys
    top = h * 0.86
    for i in range(keys):
        rounded_rect(ctx, i * key_w + 2, top, key_w - 4, h - top + 20, 10)
        set_colour(ctx, WHITE)
        ctx.fill()
    for i in range(keys):
        if i % 7 in (0, 1, 3, 4, 5):
            rounded_rect(ctx, (i + 1) * key_w - key_w * 0.3, top, key_w * 0.6, (h - top) * 0.6, 6)
            set_colour(ctx, INK)
            ctx.fill()


picture(HOME + "homepage_bg.png", home_bg)
button_pair(HOME + "start.png", HOME + "start_touch.png", SUN)


def home_title(text, kind):
    def draw(ctx, w, h):
        for i, (x, colour) in enumerate(((0.08, PINK), (0.92, BLUE))):
            eighth_note(ctx, w * x, h * 0.62, h * 0.32, colour, -0.3 if i == 0 else 0.2)
        caption(ctx, text, w / 2, h * 0.5, h * 0.42, WHITE, INK, h * 0.03, kind=kind, max_width=w * 0.74,
                shadow=(0, 0, 0, 0.18))
    return draw


picture(HOME + "title.png", home_title("快乐弹钢琴", "cjk"))
picture(HOME + "title_en.png", home_title("Let's Play!", "round"))

# ---- mode cards


def mode_card(title, colour, scene, sub):
    def draw(ctx, w, h):
        panel(ctx, 16, 16, w - 32, h - 40, 50, WHITE, darker(colour, 0.1), 10, shadow=18)
        rounded_rect(ctx, 30, 30, w - 60, h * 0.62, 40)
        ctx.set_source(vertical_gradient(30, h * 0.62, lighter(colour, 0.25), colour))
        ctx.fill()
        scene(ctx, w / 2, h * 0.36, w * 0.5)
        caption(ctx, title, w / 2, h * 0.76, h * 0.085, INK, max_width=w * 0.8)
        caption(ctx, sub, w / 2, h * 0.86, h * 0.045, INK_SOFT, max_width=w * 0.8)
    return draw


def scene_books(ctx, cx, cy, s):
    for i, colour in enumerate((PINK, SUN, MINT)):
        x = cx - s * 0.42 + i * s * 0.3
        rounded_rect(ctx, x, cy - s * 0.45 + i * 8, s * 0.26, s * 0.8, 14)
        set_colour(ctx, colour)
        ctx.fill()
        rounded_rect(ctx, x + s * 0.04, cy - s * 0.3 + i * 8, s * 0.18, s * 0.1, 6)
        set_colour(ctx, (1, 1, 1, 0.8))
        ctx.fill()
    eighth_note(ctx, cx + s * 0.52, cy + s * 0.05, s * 0.3, WHITE, -0.2)


def scene_songs(ctx, cx, cy, s):
    for i, colour in enumerate((WHITE, GOLD, WHITE)):
        eighth_note(ctx, cx - s * 0.4 + i * s * 0.38, cy + s * 0.1 - (i % 2) * s * 0.25, s * 0.38, colour, -0.25)


def scene_soon(ctx, cx, cy, s):
    star_path(ctx, cx, cy, s * 0.42, s * 0.2, round_corners=0.15)
    set_colour(ctx, GOLD)
    ctx.fill()
    for dx, dy, r in ((-0.5, -0.3, 0.08), (0.55, -0.25, 0.06), (0.45, 0.35, 0.07)):
        star_path(ctx, cx + dx * s, cy + dy * s, s * r * 1.6, s * r * 0.7)
        set_colour(ctx, WHITE)
        ctx.fill()


CARD_SIZE = (480, 620)  # the front card shows at 1.2 x 0.95
for suffix, words in (("", (("课程学习", "一步一步学弹琴"), ("自由弹奏", "选一首喜欢的歌"), ("更多玩法", "敬请期待"))),
                      ("_en", (("Lessons", "Learn step by step"), ("Free play", "Pick a song you like"),
                               ("More games", "Coming soon")))):
    for index, (colour, scene) in enumerate(((BLUE, scene_books), (PINK, scene_songs), (BERRY, scene_soon))):
        title, sub = words[index]
        picture("res/other/GVselectModelLayer/card%d%s.png" % (index + 1, suffix), mode_card(title, colour, scene, sub),
                CARD_SIZE)



def mode_bg(ctx, w, h):
    sky(ctx, w, h, seed=31)
    # a ribbon under the page's title
    ribbon_w, ribbon_h, cy = 960, 104, 90
    for side in (-1, 1):
        x = w / 2 + side * ribbon_w / 2
        ctx.move_to(x, cy - ribbon_h / 2 + 18)
        ctx.line_to(x + side * 90, cy - ribbon_h / 2 + 18)
        ctx.line_to(x + side * 60, cy + 8)
        ctx.line_to(x + side * 90, cy + ribbon_h / 2 + 18)
        ctx.line_to(x, cy + ribbon_h / 2 + 18)
        ctx.close_path()
        set_colour(ctx, darker(CORAL, 0.15))
        ctx.fill()
    panel(ctx, w / 2 - ribbon_w / 2, cy - ribbon_h / 2, ribbon_w, ribbon_h, 30, CORAL, darker(CORAL, 0.2), 4,
          shadow=8)


picture("res/image/GVSelectModelLayer/selectmodel_bg.png", mode_bg)

# ---- course and song lists

picture(COURSE + "course_bg.png", lambda ctx, w, h: sky(ctx, w, h, seed=41, notes=False))
picture(COURSE + "list_bg.png",
        lambda ctx, w, h: panel(ctx, 14, 14, w - 28, h - 40, 50, (1, 0.98, 0.93, 0.96), PAPER_EDGE, 8, shadow=16))


def tab(state):
    def draw(ctx, w, h):
        colour = BERRY if state == "normal" else SUN
        candy(ctx, 0, 0, w, h, colour, "normal" if state == "normal" else "pressed", h * 0.4)
    return draw


picture(COURSE + "tab.png", tab("normal"))
picture(COURSE + "tab_touch.png", tab("chosen"))


def list_title(text, kind):
    def draw(ctx, w, h):
        panel(ctx, 4, 4, w - 8, h - 12, (h - 8) / 2, SUN, darker(SUN, 0.2), 4)
        caption(ctx, text, w / 2, h / 2 - 3, h * 0.5, WHITE, darker(SUN, 0.35), 2, kind=kind, max_width=w * 0.85)
    return draw


picture(COURSE + "title_course.png", list_title("课程", "cjk"))
picture(COURSE + "title_course_en.png", list_title("Lessons", "round"))
picture(COURSE + "title_music.png", list_title("曲库", "cjk"))
picture(COURSE + "title_music_en.png", list_title("Songs", "round"))


def book_button(state):
    def draw(ctx, w, h):
        sink = candy(ctx, 0, 0, w, h, BLUE if state == "normal" else SUN, state, h * 0.35)
        icons.book(ctx, w - h * 0.55, h * 0.45 + sink, h * 0.6, WHITE)  # the title stands left of it
    return draw


picture(ITEM + "book.png", book_button("normal"))
picture(ITEM + "book_touch.png", book_button("pressed"))
picture(ITEM + "lesson_bg.png",
        lambda ctx, w, h: panel(ctx, 4, 4, w - 8, h - 10, (h - 8) * 0.4, WHITE, lighter(BLUE, 0.45), 3))
picture(ITEM + "song_bar.png",
        lambda ctx, w, h: panel(ctx, 4, 4, w - 8, h - 10, (h - 8) * 0.45, WHITE, lighter(PINK, 0.45), 3))
button_pair(ITEM + "song_button.png", ITEM + "song_button_touch.png", MINT)


def download_mark(state):
    def draw(ctx, w, h):
        sink = candy(ctx, 0, 0, w, h, BLUE, state, radius=w / 2)
        icons.download(ctx, w / 2, h * 0.46 + sink, w * 0.6, WHITE)
    return draw


picture("res/other/xiazai.png", download_mark("normal"))
picture("res/other/xiazaizhong.png", download_mark("pressed"))


def download_ring(ctx, w, h):
    """The radial progress shown over the download mark while a song loads."""
    ctx.new_sub_path()
    ctx.arc(w / 2, h / 2, w / 2 - 4, 0, 2 * math.pi)
    ctx.set_line_width(8)
    set_colour(ctx, GOLD)
    ctx.stroke()
    circle(ctx, w / 2, h / 2, w / 2 - 10, (1, 1, 1, 0.35))


picture("res/other/xiazaizhong-liang.png", download_ring, (60, 60))


def star_picture(fill_share, expanded):
    def draw(ctx, w, h):
        cx, cy, r = w / 2, h / 2, w * 0.46
        star_path(ctx, cx, cy, r, r * 0.48, round_corners=0.16)
        set_colour(ctx, rgb("#E4E1EE") if not expanded else rgb("#F1EEF8"))
        ctx.fill_preserve()
        ctx.set_line_width(w * 0.05)
        set_colour(ctx, rgb("#C9C4DA"))
        ctx.stroke()
        if fill_share > 0:
            ctx.save()
            ctx.rectangle(0, 0, w * fill_share, h)
            ctx.clip()
            star_path(ctx, cx, cy, r, r * 0.48, round_corners=0.16)
            set_colour(ctx, GOLD if expanded else lighter(SUN, 0.05))
            ctx.fill_preserve()
            ctx.set_line_width(w * 0.05)
            set_colour(ctx, darker(SUN, 0.15))
            ctx.stroke()
            ctx.restore()
    return draw


STARS = "res/public/startLevel/selectMusci_"
picture(STARS + "empty_Star.png", star_picture(0, False))
for state in ("Yes", "No"):
    picture(STARS + state + "_harf_Star.png", star_picture(0.5, state == "Yes"), (44, 44))
    picture(STARS + state + "_One_Star.png", star_picture(1, state == "Yes"), (44, 44))

# ---- result screen

picture(RESULT + "jiesuan-bg.png", lambda ctx, w, h: sky(ctx, w, h, seed=51))


def result_panel(ctx, w, h):
    """A deep violet board: the result's white words and golden numbers shine on it."""
    panel(ctx, 16, 16, w - 32, h - 44, 60, vertical_gradient(16, h - 28, lighter(BERRY, 0.05), darker(BERRY, 0.35)),
          lighter(BERRY, 0.45), 10, shadow=20)
    rounded_rect(ctx, 40, 36, w - 80, h * 0.2, 40)
    set_colour(ctx, (1, 1, 1, 0.1))
    ctx.fill()
    # the frame of the ability chart the screen draws at "liuwei" (600, 260) + (135 cos 30, 135)
    cx, cy, r = (600 + 135 * math.cos(math.pi / 6)) * w / 900, h - 395 * h / 720, 140 * w / 900
    for share, alpha in ((1.0, 0.12), (0.66, 0.1), (0.33, 0.08)):
        ctx.new_path()
        for i in range(6):
            a = -math.pi / 2 + i * math.pi / 3
            (ctx.move_to if i == 0 else ctx.line_to)(cx + r * share * math.cos(a), cy + r * share * math.sin(a))
        ctx.close_path()
        set_colour(ctx, (1, 1, 1, alpha))
        ctx.fill_preserve()
        ctx.set_line_width(2)
        set_colour(ctx, (1, 1, 1, 0.45))
        ctx.stroke()
    for i in range(6):
        a = -math.pi / 2 + i * math.pi / 3
        ctx.move_to(cx, cy)
        ctx.line_to(cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.set_line_width(2)
    set_colour(ctx, (1, 1, 1, 0.3))
    ctx.stroke()


picture(RESULT + "jiesuan-panel.png", result_panel)
button_pair(RESULT + "jiesuan-button.png", RESULT + "jiesuan-button_touch.png", SUN)
round_button_pair(RESULT + "jiesuan-back.png", RESULT + "jiesuan-back_touch.png", CORAL, icons.arrow_left)
round_button_pair(RESULT + "jiesuan-home.png", RESULT + "jiesuan-home_touch.png", BLUE, icons.house)

GRADES = {
    "sss": (GOLD, 3), "ss": (GOLD, 2), "s": (GOLD, 1), "a": (PINK, 0), "b": (BERRY, 0),
    "c": (BLUE, 0), "d": (MINT, 0), "e": (rgb("#8FA3BF"), 0), "f": (rgb("#A7A3B8"), 0),
}


def grade_badge(letter, colour, crowns):
    """A round medal with the grade's letter; S grades get a ribbon of stars."""
    def draw(ctx, w, h):
        cx, cy, r = w / 2, h * 0.5, min(w, h) * 0.31
        # ribbon tails
        for side in (-1, 1):
            ctx.move_to(cx + side * r * 0.35, cy + r * 0.6)
            ctx.line_to(cx + side * r * 0.85, cy + r * 1.3)
            ctx.line_to(cx + side * r * 0.5, cy + r * 1.2)
            ctx.line_to(cx + side * r * 0.3, cy + r * 1.38)
            ctx.line_to(cx + side * r * 0.05, cy + r * 0.7)
            ctx.close_path()
            set_colour(ctx, darker(colour, 0.15) if colour != GOLD else CORAL)
            ctx.fill()
        # scalloped rim
        ctx.new_path()
        bumps = 20
        for i in range(bumps * 2 + 1):
            a = i * math.pi / bumps
            rr = r * (1.08 if i % 2 == 0 else 1.0)
            (ctx.move_to if i == 0 else ctx.line_to)(cx + rr * math.cos(a), cy + rr * math.sin(a))
        ctx.close_path()
        set_colour(ctx, darker(colour, 0.2))
        ctx.fill()
        circle(ctx, cx, cy, r * 0.95, colour)
        g = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.4, 0, cx, cy, r)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.55)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.arc(cx, cy, r * 0.95, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
        circle(ctx, cx, cy, r * 0.75, lighter(colour, 0.25))
        size = r * (1.05 if len(letter) == 1 else 0.8 if len(letter) == 2 else 0.6)
        caption(ctx, letter.upper(), cx, cy, size, WHITE, darker(colour, 0.4), r * 0.05, kind="round")
        for i in range(crowns):
            sx = cx + (i - (crowns - 1) / 2) * r * 0.5
            star_path(ctx, sx, cy - r * 1.18, r * 0.2, r * 0.09, round_corners=0.15)
            set_colour(ctx, GOLD)
            ctx.fill_preserve()
            ctx.set_line_width(r * 0.03)
            set_colour(ctx, darker(SUN, 0.25))
            ctx.stroke()
    return draw


for letter, (colour, crowns) in GRADES.items():
    picture(RESULT + "jiesuan-%s.png" % letter, grade_badge(letter, colour, crowns), (440, 440))
