"""The launcher's update window (res/image/update/, 700x529) and its font."""

import os
import shutil

import icons
from catalogue import picture, writer
from kit import BLUE, CORAL, CREAM, PAPER_EDGE, SUN, WHITE, candy, caption, panel, vertical_gradient
from scenery import sky
from signin_art import button_pair, logo

UPDATE = "res/image/update/"


def window_bg(ctx, w, h):
    sky(ctx, w, h, seed=71, notes=False)
    # small enough that every panel's texts stand below it
    logo(ctx, w / 2 - 165, 22, 330, 120)


picture(UPDATE + "bg.png", window_bg)


button_pair(UPDATE + "btn_normal.png", UPDATE + "btn_press.png", SUN)


def round_symbol(colour, symbol, state):
    def draw(ctx, w, h):
        d = min(w, h)
        sink = candy(ctx, (w - d) / 2, (h - d) / 2, d, d, colour, state, radius=d / 2)
        symbol(ctx, w / 2, h / 2 - d * 0.045 + sink, d * 0.5, WHITE)
    return draw


picture(UPDATE + "btn_close.png", round_symbol(CORAL, icons.cross, "normal"))
picture(UPDATE + "btn_close_press.png", round_symbol(CORAL, icons.cross, "pressed"))
button_pair(UPDATE + "btn_pause_normal.png", UPDATE + "btn_pause_press.png", BLUE, icons.pause)
button_pair(UPDATE + "btn_resume_normal.png", UPDATE + "btn_resume_press.png", BLUE, icons.play, size=(180, 64))
picture(UPDATE + "error_bg.png", lambda ctx, w, h: panel(ctx, 8, 8, w - 16, h - 24, 36, CREAM, CORAL, 5, shadow=10))
picture(UPDATE + "tip_bg.png", lambda ctx, w, h: panel(ctx, 8, 8, w - 16, h - 24, 36, CREAM, PAPER_EDGE, 5, shadow=10))

# The launcher's texts are Chinese and English: the same free CJK font as the game.
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


@writer
def launcher_font(output):
    target = os.path.join(output, "res", "fonts", "Regular.TTF")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(CJK_FONT, target)
