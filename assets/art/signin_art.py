"""Pictures of the sign-in, registration, child and dialog pages (passport/image/)."""

import math

import cairo

import icons
from catalogue import picture
from kit import (BERRY, BLUE, CORAL, CREAM, GOLD, GREY, INK, INK_SOFT, MINT, PAPER_EDGE, PINK, SKY,
                 SUN, WHITE, candy, caption, circle, darker, lighter, panel, pick_font, rgb,
                 rounded_rect, set_colour, star_path, text_path, text_width, vertical_gradient)
from scenery import eighth_note, notebook, sky
import svg

LOGIN = "passport/image/login/"


def button_pair(name_up, name_down, colour, symbol=None, radius=None, size=None):
    """A candy button in its normal and pressed pictures, with an optional symbol."""
    def make(state):
        def draw(ctx, w, h):
            sink = candy(ctx, 0, 0, w, h, colour, state, radius)
            if symbol:
                symbol(ctx, w / 2, (h - max(3.0, h * 0.09)) / 2 + sink, min(w, h) * 0.62, WHITE)
        return draw
    picture(name_up, make("normal"), size)
    picture(name_down, make("pressed"), size)


def round_button_pair(name_up, name_down, colour, symbol, size=None):
    def make(state):
        def draw(ctx, w, h):
            d = min(w, h)
            sink = candy(ctx, (w - d) / 2, (h - d) / 2, d, d, colour, state, radius=d / 2)
            symbol(ctx, w / 2, h / 2 - d * 0.045 + sink, d * 0.55, WHITE)
        return draw
    picture(name_up, make("normal"), size)
    picture(name_down, make("pressed"), size)


# ---- backgrounds and boards

# Every account page lies on this sky with its board centred at 0.485: 2440 units wide and at most
# 2000 high (the add-child form), in shares of the 1920 x 1080 screen.
BOARD_SHARE = (2440 * 0.485 / 1920, 2000 * 0.485 / 1080)
BOARD_AREA = (0.5 - BOARD_SHARE[0] / 2, 0.5 - BOARD_SHARE[1] / 2,
              0.5 + BOARD_SHARE[0] / 2, 0.5 + BOARD_SHARE[1] / 2)
picture(LOGIN + "ground.png", lambda ctx, w, h: sky(ctx, w, h, seed=7, clear_of=BOARD_AREA))
for board in ("notebook.png", "addUser/notebook.png", "editUser/notebook.png", "agreement/notebook.png",
              "forgetPassword/notebook.png", "userRegister/notebook.png", "getInfo/notebook.png",
              "userSelect/notebook.png", "uploadHeadPortrait/notebook.png"):
    picture(LOGIN + board, lambda ctx, w, h: notebook(ctx, w, h))


def boot_page(symbol, chinese, english):
    """The first start's two introductions (region, then language), in both languages since no
    language is chosen yet; a tap moves on."""
    def draw(ctx, w, h):
        sky(ctx, w, h, seed=11)
        logo(ctx, w * 0.5 - 350, h * 0.08, 700, 260)
        cw, ch = 1100, 400
        x, y = (w - cw) / 2, h * 0.42
        panel(ctx, x, y, cw, ch, 60, CREAM, PAPER_EDGE, 8, shadow=20)
        circle(ctx, x + 190, y + ch / 2, 120, lighter(BLUE, 0.5))
        symbol(ctx, x + 190, y + ch / 2, 180, BLUE)
        caption(ctx, chinese, x + 680, y + 130, 76, INK, max_width=720)
        caption(ctx, english, x + 680, y + 240, 56, INK_SOFT, kind="latin", max_width=720)
        caption(ctx, "点击继续  Tap to continue", w / 2, y + ch + 90, 44, WHITE, INK, 3, max_width=w * 0.6)
    return draw


picture("passport/image/bootPage/server.png", boot_page(icons.globe, "选择你所在的地区", "Choose where you live"))
picture("passport/image/bootPage/language.png",
        boot_page(lambda ctx, cx, cy, size, colour: caption(ctx, "文A", cx, cy, size * 0.5, colour, kind="cjk"),
                  "选择你的语言", "Choose your language"))


def logo(ctx, x, y, w, h):
    """Our mark: three piano keys as a rounded badge beside the word, notes jumping off it."""
    ctx.save()
    ctx.translate(x, y)
    badge = h * 0.78
    bx, by = w * 0.04, (h - badge) / 2
    panel(ctx, bx, by, badge, badge, badge * 0.26, SUN, darker(SUN, 0.25), h * 0.02, shadow=h * 0.04)
    key_w = badge * 0.2
    for i in range(3):
        rounded_rect(ctx, bx + badge * 0.2 + i * key_w * 1.05, by + badge * 0.22, key_w, badge * 0.58, key_w * 0.3)
        set_colour(ctx, WHITE)
        ctx.fill()
    for i in range(2):
        rounded_rect(ctx, bx + badge * 0.2 + key_w * 0.7 + i * key_w * 1.05, by + badge * 0.22, key_w * 0.55,
                     badge * 0.34, key_w * 0.2)
        set_colour(ctx, INK)
        ctx.fill()
    eighth_note(ctx, bx + badge * 0.95, by + badge * 0.25, badge * 0.35, PINK, -0.3)
    caption(ctx, "Keyplay", bx + badge + (w - bx - badge) / 2, h * 0.5, h * 0.42, WHITE, INK, h * 0.035,
            kind="round", max_width=w - badge - w * 0.1, shadow=(0, 0, 0, 0.15))
    ctx.restore()


picture(LOGIN + "logo.png", lambda ctx, w, h: logo(ctx, 0, 0, w, h))

# ---- buttons

button_pair(LOGIN + "loginUp.png", LOGIN + "loginDown.png", SUN)
button_pair(LOGIN + "buttonUp.png", LOGIN + "buttonDown.png", MINT)
button_pair(LOGIN + "modeUp.png", LOGIN + "modeDown.png", BERRY, icons.person)
round_button_pair(LOGIN + "backUp.png", LOGIN + "backDown.png", CORAL, icons.arrow_left)
button_pair(LOGIN + "addUser/messageUp.png", LOGIN + "addUser/messageDown.png", BLUE)
button_pair("passport/image/dialog/confirmUp.png", "passport/image/dialog/confirmDown.png", SUN)
button_pair(LOGIN + "userSelect/checkUp.png", LOGIN + "userSelect/checkDown.png", BLUE)
round_button_pair(LOGIN + "login/arrowDownUp.png", LOGIN + "login/arrowDownDown.png", BLUE,
                  lambda ctx, cx, cy, s, c: icons.chevron(ctx, cx, cy, s, c, True))
round_button_pair(LOGIN + "login/arrowUpUp.png", LOGIN + "login/arrowUpDown.png", BLUE,
                  lambda ctx, cx, cy, s, c: icons.chevron(ctx, cx, cy, s, c, False), size=(80, 80))


def pill_field(ctx, w, h, fill=WHITE, edge=PAPER_EDGE, edge_width=None, radius=None):
    edge_width = edge_width if edge_width is not None else max(3.0, h * 0.04)
    r = radius if radius is not None else h * 0.3
    panel(ctx, edge_width, edge_width, w - 2 * edge_width, h - 2 * edge_width, r, fill, edge, edge_width)


# Region choice on the login page: a pill with a globe and the region's name.
for region, word in (("china", "中国 China"), ("aus", "Australia"), ("my", "Malaysia")):
    def region_button(state, word=word):
        def draw(ctx, w, h):
            sink = candy(ctx, 0, 0, w, h, WHITE if state == "normal" else CREAM, state, h * 0.45)
            icons.globe(ctx, h * 0.6, h * 0.46 + sink, h * 0.6, BLUE)
            caption(ctx, word, w / 2 + h * 0.2, h * 0.46 + sink, h * 0.36, INK, max_width=w - h * 1.6)
            icons.chevron(ctx, w - h * 0.6, h * 0.46 + sink, h * 0.4, INK_SOFT, True)
        return draw
    picture(LOGIN + "login/%sUp.png" % region, region_button("normal"), (860, 130))
    picture(LOGIN + "login/%sDown.png" % region, region_button("pressed"), (860, 130))

# light, since the list writes the server names in ink
button_pair(LOGIN + "login/serverUp.png", LOGIN + "login/serverDown.png", lighter(BLUE, 0.6), radius=50)


def list_base(ctx, w, h):
    panel(ctx, 6, 6, w - 12, h - 12, 36, WHITE, lighter(BLUE, 0.4), 6, shadow=10)


picture(LOGIN + "login/serverList.png", list_base)
picture(LOGIN + "login/languageList/listBase.png", list_base)
for language, word in (("Chinese", "中文"), ("English", "English")):
    for state, fill, ink in (("Up", WHITE, INK), ("Down", lighter(BLUE, 0.55), INK), ("Select", BLUE, WHITE)):
        def language_item(ctx, w, h, fill=fill, ink=ink, word=word, state=state):
            rounded_rect(ctx, 8, 6, w - 16, h - 12, h * 0.35)
            set_colour(ctx, fill)
            ctx.fill()
            caption(ctx, word, w / 2, h / 2, h * 0.42, ink)
            if state == "Select":
                icons.tick(ctx, w - h * 0.7, h / 2, h * 0.5, WHITE)
        picture(LOGIN + "login/languageList/%s%s.png" % (language, state), language_item, (800, 120))

# ---- fields, marks and focus

picture(LOGIN + "inputLine.png", lambda ctx, w, h: pill_field(ctx, w, h))
picture(LOGIN + "userRegister/inputLine.png", lambda ctx, w, h: pill_field(ctx, w, h))
picture(LOGIN + "addUser/dateLine.png", lambda ctx, w, h: pill_field(ctx, w, h))
picture(LOGIN + "getInfo/nameground.png", lambda ctx, w, h: pill_field(ctx, w, h, lighter(SKY, 0.6), lighter(BLUE, 0.3)))
picture(LOGIN + "userSelect/nameground.png", lambda ctx, w, h: pill_field(ctx, w, h, lighter(SKY, 0.6), lighter(BLUE, 0.3)))


def glow_ring(colour, width_share=0.05):
    """An outline with a soft glow and nothing inside: focus rings and wrong-input marks."""
    def draw(ctx, w, h):
        band = max(6.0, min(w, h) * width_share)
        for i in range(5, 0, -1):
            grow = band * i / 5
            rounded_rect(ctx, band - grow / 2, band - grow / 2, w - 2 * band + grow, h - 2 * band + grow,
                         min(w, h) * 0.28)
            ctx.set_line_width(grow)
            set_colour(ctx, (colour[0], colour[1], colour[2], 0.18))
            ctx.stroke()
        rounded_rect(ctx, band, band, w - 2 * band, h - 2 * band, min(w, h) * 0.28)
        ctx.set_line_width(band * 0.45)
        set_colour(ctx, colour)
        ctx.stroke()
    return draw


picture(LOGIN + "tab.png", glow_ring(GOLD, 0.06), (600, 170))
picture(LOGIN + "wrongLight.png", glow_ring(CORAL, 0.08))
picture(LOGIN + "userRegister/lineWrong.png", glow_ring(CORAL, 0.08), (1200, 180))


def check_box(on):
    def draw(ctx, w, h):
        candy(ctx, 2, 2, w - 4, h - 4, WHITE, "normal", radius=w * 0.26)
        rounded_rect(ctx, 2, 2, w - 4, h - 4 - max(3.0, h * 0.09), w * 0.26)
        ctx.set_line_width(w * 0.05)
        set_colour(ctx, lighter(BLUE, 0.2))
        ctx.stroke()
        if on:
            icons.tick(ctx, w / 2, h * 0.46, w * 0.8, MINT)
    return draw


picture(LOGIN + "checkBoxOff.png", check_box(False))
picture(LOGIN + "checkBoxOn.png", check_box(True))

# ---- the child's picture, cards and the child page


def child_face(ctx, cx, cy, r, bow=None, backdrop=None):
    """A smiling child in a round window (svg/child.svg; with a bow, the girl of
    svg/child_girl.svg): the default picture of a new child and the sex choices."""
    if backdrop is not None:
        circle(ctx, cx, cy, r, backdrop)
    ctx.save()
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.clip()
    svg.draw(ctx, "child" if bow is None else "child_girl", cx - r, cy - r * 0.92, 2 * r, 2 * r)
    ctx.restore()


def head(ctx, w, h):
    r = min(w, h) / 2
    child_face(ctx, w / 2, h / 2, r, backdrop=lighter(SKY, 0.3))


picture(LOGIN + "addUser/head.png", head)
picture(LOGIN + "userSelect/defaultHead.png", head)


def ring_with_badge(ctx, cx, cy, ring, white_inset, white_width, sun_width):
    """The picture button's frame: a white band inside a sun ring of radius `ring`, and a little
    camera badge on the ring: tap to change the picture."""
    ctx.new_sub_path()
    ctx.arc(cx, cy, ring - white_inset, 0, 2 * math.pi)
    ctx.set_line_width(white_width)
    set_colour(ctx, WHITE)
    ctx.stroke()
    ctx.new_sub_path()
    ctx.arc(cx, cy, ring, 0, 2 * math.pi)
    ctx.set_line_width(sun_width)
    set_colour(ctx, SUN)
    ctx.stroke()
    bx, by = cx + ring * 0.7, cy + ring * 0.7
    circle(ctx, bx, by, ring * 0.2, SUN)
    circle(ctx, bx, by, ring * 0.09, WHITE)
    circle(ctx, bx, by, ring * 0.05, SUN)


def fill_around_hole(ctx, w, h, r, colour):
    """The whole picture in colour but for a round hole of radius r in its middle."""
    ctx.rectangle(0, 0, w, h)
    ctx.new_sub_path()
    ctx.arc_negative(w / 2, h / 2, r, 0, -2 * math.pi)
    set_colour(ctx, colour)
    ctx.fill()


def head_frame(ctx, w, h):
    """A ring around the child's picture with a little camera badge: tap to change it."""
    ring_with_badge(ctx, w / 2, h / 2, min(w, h) / 2 - 10, 12, 24, 6)


picture(LOGIN + "addUser/headFrame.png", head_frame)


def sex_choice(boy, big):
    def draw(ctx, w, h):
        r = min(w, h) / 2 - 4
        scale = 1.0 if big else 0.8
        backdrop = (lighter(BLUE, 0.45) if boy else lighter(PINK, 0.45)) if big else rgb("#E3E6EE")
        if big:
            circle(ctx, w / 2, h / 2, r, SUN)
        child_face(ctx, w / 2, h / 2, (r - (5 if big else 0)) * scale, bow=None if boy else PINK,
                   backdrop=backdrop)
    return draw


for folder in ("addUser/", "addUserEn/"):
    picture(LOGIN + folder + "manBig.png", sex_choice(True, True), (120, 120))
    picture(LOGIN + folder + "manSmall.png", sex_choice(True, False), (120, 120))
    picture(LOGIN + folder + "womanBig.png", sex_choice(False, True), (120, 120))
    picture(LOGIN + folder + "womanSmall.png", sex_choice(False, False), (120, 120))


# The edit form's picture button: the picture lies on a sky mat and is rounded off by a window
# in the board's colour whose hole is the circle of this share of the button's side.
EDIT_HOLE = 0.45
# The form stretches the shade by this much across (a hint from the original's layout), so the
# shade is drawn narrower by as much and stays inside the circle.
SHADE_STRETCH = 1.01


def head_mat(ctx, w, h):
    circle(ctx, w / 2, h / 2, min(w, h) * EDIT_HOLE, lighter(SKY, 0.3))


def edit_head_window(ctx, w, h):
    """The board's cream all over but for a round hole, framed by the add form's ring and its
    little camera badge: the square picture below shows as a round face."""
    r = min(w, h) * EDIT_HOLE
    fill_around_hole(ctx, w, h, r, CREAM)
    ring_with_badge(ctx, w / 2, h / 2, r + 18, 10, 16, 5)


picture(LOGIN + "addUser/headMat.png", head_mat)
picture(LOGIN + "addUser/headWindow.png", edit_head_window)


def shade(ctx, w, h):
    """The bottom of the edit form's picture circle, softly darkened towards its edge: the hint
    that a tap changes the picture. The shade lies across the bottom of the picture button,
    as wide as it."""
    ctx.save()
    ctx.rectangle(0, 0, w, h)
    ctx.clip()
    ctx.translate(w / 2, 0)
    ctx.scale(1 / SHADE_STRETCH, 1)
    ctx.new_sub_path()
    ctx.arc(0, h - w / 2, w * EDIT_HOLE, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source(vertical_gradient(0, h, (INK[0], INK[1], INK[2], 0.0), (INK[0], INK[1], INK[2], 0.4)))
    ctx.fill()


picture(LOGIN + "addUser/shade.png", shade)


def child_card(add, state="normal"):
    def draw(ctx, w, h):
        fill = WHITE if state == "normal" else rgb("#EEF6FF")
        panel(ctx, 10, 10, w - 20, h - 28, 40, fill, lighter(BLUE, 0.35), 6, shadow=12)
        if add:
            cx, cy = w / 2, h * 0.42
            circle(ctx, cx, cy, w * 0.24, lighter(SUN, 0.5) if state == "normal" else lighter(SUN, 0.3))
            icons.plus(ctx, cx, cy, w * 0.34, SUN_DEEP)
        else:
            # a thin sky strip with notes over the white face where the round picture sits
            ctx.save()
            rounded_rect(ctx, 10, 10, w - 20, h - 28, 40)
            ctx.clip()
            ctx.rectangle(10, 10, w - 20, h * 0.09)
            ctx.set_source(vertical_gradient(10, h * 0.09, lighter(SKY, 0.2), lighter(SKY, 0.55)))
            ctx.fill()
            ctx.restore()
            for x in (0.2, 0.5, 0.8):
                eighth_note(ctx, w * x, h * 0.075, w * 0.05, (1, 1, 1, 0.7), -0.3)
    return draw


def head_window(ctx, w, h):
    """The card's white face with a round window: whatever picture lies below shows round,
    framed by a ring, as the forms show it."""
    r = min(w, h) / 2 * 0.9
    fill_around_hole(ctx, w, h, r, WHITE)
    ctx.new_sub_path()
    ctx.arc(w / 2, h / 2, r, 0, 2 * math.pi)
    ctx.set_line_width(r * 0.07)
    set_colour(ctx, SUN)
    ctx.stroke()


SUN_DEEP = darker(SUN, 0.1)
picture(LOGIN + "userSelect/card.png", child_card(False))
picture(LOGIN + "userSelect/addCard.png", child_card(True))
picture(LOGIN + "userSelect/addCardDown.png", child_card(True, "pressed"))
picture(LOGIN + "userSelect/headWindow.png", head_window)


def head_ground(ctx, w, h):
    """The child's card, white all over: its picture's round window is white around the circle."""
    panel(ctx, 20, 20, w - 40, h - 40, 70, WHITE, lighter(BLUE, 0.35), 10, shadow=20)


picture(LOGIN + "getInfo/headground.png", head_ground)


def six_power(ctx, w, h):
    """The ability chart's backdrop: three nested hexagons (a corner straight up) and spokes."""
    cx, cy = w / 2, h / 2
    outer = min(w, h) / 2 - 10
    for ring_index, share in enumerate((1.0, 0.66, 0.33)):
        ctx.new_path()
        for i in range(6):
            a = -math.pi / 2 + i * math.pi / 3
            x, y = cx + outer * share * math.cos(a), cy + outer * share * math.sin(a)
            (ctx.move_to if i == 0 else ctx.line_to)(x, y)
        ctx.close_path()
        set_colour(ctx, lighter(BERRY, 0.8 - ring_index * 0.1) if ring_index % 2 == 0 else WHITE)
        ctx.fill_preserve()
        ctx.set_line_width(4)
        set_colour(ctx, lighter(BERRY, 0.45))
        ctx.stroke()
    for i in range(6):
        a = -math.pi / 2 + i * math.pi / 3
        ctx.move_to(cx, cy)
        ctx.line_to(cx + outer * math.cos(a), cy + outer * math.sin(a))
    ctx.set_line_width(3)
    set_colour(ctx, lighter(BERRY, 0.45))
    ctx.stroke()


picture(LOGIN + "getInfo/sixpower.png", six_power)


def chart_point(ctx, w, h):
    star_path(ctx, w / 2, h / 2, w * 0.46, w * 0.22, round_corners=0.2)
    set_colour(ctx, GOLD)
    ctx.fill_preserve()
    ctx.set_line_width(w * 0.06)
    set_colour(ctx, darker(SUN, 0.2))
    ctx.stroke()


picture(LOGIN + "getInfo/point.png", chart_point, (40, 40))


def hint(text):
    """The password rule as the field's placeholder: the screens' font and hint grey, from
    the picture's left edge, no wider than the page's hint panel so that it stands still."""
    def draw(ctx, w, h):
        size = h * 0.75
        width = text_width(text, size, "cjk")
        caption(ctx, text, width / 2, h / 2, size, rgb("#AAA096"), kind="cjk", max_width=w)
    return draw


PASSWORD_HINT = "8-24 letters and digits"
picture(LOGIN + "userRegisterEn/point.png", hint(PASSWORD_HINT), (350, 40))
picture(LOGIN + "forgetPasswordEn/point.png", hint(PASSWORD_HINT), (350, 40))

# ---- the get-code countdown: a disabled button face, its word, and the digits


def already_message(ctx, w, h):
    candy(ctx, 0, 0, w, h, BLUE, "disabled")


picture(LOGIN + "addUser/alreadyMessage.png", already_message, (520, 140))


def already_word(text):
    def draw(ctx, w, h):
        caption(ctx, text, w / 2, h / 2, h * 0.7, WHITE, max_width=w)
    return draw


# The word sits right of the digits the page places at the button's x + 73 (Chinese) or + 63.
picture(LOGIN + "addUser/alreadyWord.png", already_word("      秒后重发"), (300, 50))
picture(LOGIN + "addUserEn/alreadyWord.png", already_word("      s to resend"), (300, 50))


def digit_map(ctx, w, h):
    """Ten cells of 36x33, "0" to "9": the countdown's character map."""
    for digit in range(10):
        caption(ctx, str(digit), digit * 36 + 18, 16.5, 30, WHITE, kind="round")


picture(LOGIN + "addUser/digitNum.png", digit_map, (360, 33))

# ---- the picture editor: frame (stencil), darkening, edges and corners


def editor_frame(ctx, w, h):
    # opaque everywhere: the crop window that the clipping node keeps clear
    ctx.rectangle(0, 0, w, h)
    set_colour(ctx, WHITE)
    ctx.fill()


picture(LOGIN + "uploadHeadPortrait/frame.png", editor_frame, (570, 570))
picture(LOGIN + "uploadHeadPortrait/clipping.png",
        lambda ctx, w, h: (ctx.rectangle(0, 0, w, h), set_colour(ctx, (0.1, 0.1, 0.25, 0.55)), ctx.fill()),
        (1400, 1200))


def editor_line(ctx, w, h):
    rounded_rect(ctx, 0, h / 2 - 4, w, 8, 4)
    set_colour(ctx, WHITE)
    ctx.fill()
    ctx.set_dash([18, 12])
    ctx.move_to(6, h / 2)
    ctx.line_to(w - 6, h / 2)
    ctx.set_line_width(4)
    set_colour(ctx, SUN)
    ctx.stroke()


picture(LOGIN + "uploadHeadPortrait/line.png", editor_line, (570, 16))


def editor_corner(ctx, w, h):
    """The top-right corner handle: an L of thick rounded strokes with a grip dot."""
    ctx.move_to(w * 0.1, h * 0.2)
    ctx.line_to(w * 0.8, h * 0.2)
    ctx.line_to(w * 0.8, h * 0.9)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(w * 0.2)
    set_colour(ctx, SUN)
    ctx.stroke()
    circle(ctx, w * 0.8, h * 0.2, w * 0.12, WHITE)


picture(LOGIN + "uploadHeadPortrait/zoom.png", editor_corner, (60, 60))

# ---- dialog box

picture("passport/image/dialog/box.png",
        lambda ctx, w, h: panel(ctx, 14, 14, w - 28, h - 40, 60, CREAM, PAPER_EDGE, 8, shadow=20))

# ---- the agreement: our own words, one picture a language, tall enough to scroll

# Each entry: a heading (a string) or a section's numbered items (a list of strings); None is a
# paragraph of its own.
AGREEMENT_CHINESE = [
    (None, "欢迎使用本钢琴学习软件。请家长在注册和让孩子使用之前读完本协议；注册即表示同意下面的内容。"),
    ("一、账号", [
        "账号由家长用手机号或电子邮箱注册，一个账号可以为多个孩子建立档案。",
        "请妥善保管密码，不要告诉他人；账号下的一切操作都视为账号本人所为。",
        "发现账号被他人使用时，请立即修改密码。",
    ]),
    ("二、孩子的信息", [
        "我们只保存孩子的昵称、性别、生日、头像和练琴成绩。",
        "这些信息只用来显示孩子的学习进度，不出售，也不提供给他人。",
        "家长可以随时修改孩子的档案。",
    ]),
    ("三、练琴", [
        "请家长陪孩子一起练习，每次不宜太久，注意让眼睛休息。",
        "连接电子琴或耳机时请调到合适的音量，保护孩子的听力。",
    ]),
    ("四、曲目和课程", [
        "曲目、课件和视频只供自家学习使用，请不要复制或传播。",
        "下载的曲目保存在这台电脑上，删除软件时一并删除。",
    ]),
    ("五、网络和更新", [
        "登录、下载曲目和保存成绩需要连接网络。",
        "软件会不时更新，本协议适用于每一个版本。",
    ]),
    ("六、其他", [
        "本协议有改动时，我们会在软件中告诉您。",
        "如有疑问，请通过软件中的联系方式与我们联系。",
    ]),
]

AGREEMENT_ENGLISH = [
    (None, "Welcome to our piano-learning game. Please read this agreement before you register "
           "and let your child play; by registering you accept it."),
    ("1  Your account", [
        "A parent registers the account with a phone number or an e-mail address and can "
        "add a profile for each child.",
        "Keep your password to yourself: everything done with your account counts as done by you.",
        "If someone else uses your account, change your password at once.",
    ]),
    ("2  Your child's information", [
        "We keep only your child's nickname, sex, birthday, picture and practice results.",
        "We use them only to show your child's progress. We never sell them or give them to "
        "anybody else.",
        "You can change your child's profile at any time.",
    ]),
    ("3  Practising", [
        "Please practise together with your child, in short sessions, with breaks for the eyes.",
        "Keep the keyboard and the headphones at a gentle volume to protect your child's hearing.",
    ]),
    ("4  Songs and lessons", [
        "Songs, lesson pages and videos are for your family's own learning; please do not copy "
        "or share them.",
        "Downloaded songs stay on this computer and are removed with the game.",
    ]),
    ("5  Network and updates", [
        "Signing in, downloading songs and saving results need a network connection.",
        "The game is updated from time to time; this agreement applies to every version.",
    ]),
    ("6  Other", [
        "We will tell you in the game when this agreement changes.",
        "If you have a question, write to us through the contact details in the game.",
    ]),
]

AGREEMENT_SIZE = 2200          # picture width; the page shows it at 0.95 inside its 2200-wide view
AGREEMENT_MARGIN = 50
AGREEMENT_BODY = 50            # sizes in the picture; about 22 and 27 px on the screen
AGREEMENT_HEADING = 60
AGREEMENT_LINE = 74
AGREEMENT_BOTTOM = 120         # blank below the last line: the page counts 100 units of it as the end


def wrap_text(text, size, width):
    """Lines of text no wider than width: Chinese by characters (closing punctuation never
    starts a line), Latin by words."""
    if pick_font(text) == "cjk":
        lines, line = [], ""
        for c in text:
            if line and text_width(line + c, size) > width and c not in "，。；、：）”":
                lines.append(line)
                line = ""
            line += c
        return lines + [line] if line else lines
    lines, line = [], ""
    for word in text.split(" "):
        trial = (line + " " + word) if line else word
        if line and text_width(trial, size) > width:
            lines.append(line)
            trial = word
        line = trial
    return lines + [line] if line else lines


def agreement_layout(sections):
    """(text, x, baseline, size, heading) per drawn line, and the picture's height."""
    width = AGREEMENT_SIZE - 2 * AGREEMENT_MARGIN
    drawn, y = [], AGREEMENT_MARGIN
    for heading, body in sections:
        if heading is None:
            for line in wrap_text(body, AGREEMENT_BODY, width):
                drawn.append((line, AGREEMENT_MARGIN, y + AGREEMENT_BODY, AGREEMENT_BODY, False))
                y += AGREEMENT_LINE
            y += AGREEMENT_LINE // 2
            continue
        y += AGREEMENT_LINE // 3
        drawn.append((heading, AGREEMENT_MARGIN, y + AGREEMENT_HEADING, AGREEMENT_HEADING, True))
        y += AGREEMENT_LINE + 16
        for number, item in enumerate(body, 1):
            label = "%d." % number
            indent = text_width("0. ", AGREEMENT_BODY, "latin")
            drawn.append((label, AGREEMENT_MARGIN, y + AGREEMENT_BODY, AGREEMENT_BODY, False))
            for line in wrap_text(item, AGREEMENT_BODY, width - indent):
                drawn.append((line, AGREEMENT_MARGIN + indent, y + AGREEMENT_BODY, AGREEMENT_BODY, False))
                y += AGREEMENT_LINE
        y += AGREEMENT_LINE // 3
    return drawn, y + AGREEMENT_BOTTOM


def agreement_picture(sections):
    drawn, height = agreement_layout(sections)

    def draw(ctx, w, h):
        for line, x, baseline, size, heading in drawn:
            ctx.new_path()
            text_path(ctx, line, x, baseline, size)
            set_colour(ctx, INK if heading else rgb("#5C5878"))
            ctx.fill()
        ctx.new_path()
    return draw, (AGREEMENT_SIZE, height)


picture(LOGIN + "agreement/agreementTextImage.png", *agreement_picture(AGREEMENT_CHINESE))
picture(LOGIN + "agreement/agreementTextImageEn.png", *agreement_picture(AGREEMENT_ENGLISH))


def more_below(ctx, w, h):
    """A gold chip with a double chevron: the agreement goes on below the board's edge."""
    d = min(w, h)
    panel(ctx, (w - d) / 2 + 4, 4, d - 8, d - 12, (d - 8) / 2, GOLD, darker(GOLD, 0.25), 4)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(d * 0.09)
    set_colour(ctx, WHITE)
    for dy in (-0.11, 0.09):
        ctx.move_to(w / 2 - d * 0.2, h / 2 + d * (dy - 0.08))
        ctx.line_to(w / 2, h / 2 + d * (dy + 0.08))
        ctx.line_to(w / 2 + d * 0.2, h / 2 + d * (dy - 0.08))
        ctx.stroke()


picture(LOGIN + "agreement/moreBelow.png", more_below)

# ---- the loading animation: 16 frames of notes circling a key badge


def loading_frame(index):
    """A white badge with eight dots chasing round it and a note bouncing in the middle."""
    def draw(ctx, w, h):
        cx, cy = w / 2, h / 2
        circle(ctx, cx, cy + h * 0.02, min(w, h) * 0.47, (0.1, 0.1, 0.25, 0.25))
        circle(ctx, cx, cy, min(w, h) * 0.46, WHITE)
        r = min(w, h) * 0.32
        colours = [SUN, PINK, BLUE, MINT, BERRY, CORAL]
        for dot in range(8):
            a = -math.pi / 2 + dot * (2 * math.pi / 8)
            age = (index / 2 - dot) % 8  # the head of the chase is the biggest dot
            size = min(w, h) * (0.085 - 0.006 * age)
            circle(ctx, cx + r * math.cos(a), cy + r * math.sin(a), size, colours[dot % len(colours)])
        bounce = abs(math.sin(index * math.pi / 8)) * h * 0.06
        eighth_note(ctx, cx - w * 0.03, cy + h * 0.1 - bounce, min(w, h) * 0.28, INK, -0.2)
    return draw


for frame in range(16):
    picture("passport/image/kova-loading/kova_%05d.png" % frame, loading_frame(frame), (200, 200))
