"""Effects: particle files, frame animations and the home page's skeletal animations
(res/animation/). Formats: assets/README.md, "Effects"."""

import json
import math
import os

import cairo

from catalogue import picture, writer
from kit import (BERRY, BLUE, GOLD, INK, MINT, PINK, SUN, WHITE, caption, circle,
                 lighter, rounded_rect, set_colour, star_path, surface)
from game_art import combo_bar
from scenery import eighth_note
from signin_art import logo
import svg

PARTICLES = "res/animation/lizi_animation/gamelayer/"
FRAMES = "res/animation/zhenDonghua/"
HOME = "res/animation/toma_animation/1_homepage/"


def write_json(output, name, data):
    path = os.path.join(output, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(data, stream, indent=1)


# ---- particle textures and files


def spark(ctx, w, h):
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.35, 1, 1, 1, 0.7)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.arc(w / 2, h / 2, w / 2, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()


def particle_star(ctx, w, h):
    star_path(ctx, w / 2, h / 2, w * 0.48, w * 0.22, round_corners=0.12)
    set_colour(ctx, WHITE)
    ctx.fill()


picture(PARTICLES + "spark.png", spark, (32, 32))
picture(PARTICLES + "star.png", particle_star, (32, 32))


def colour(c, a=1.0):
    return [round(c[0], 3), round(c[1], 3), round(c[2], 3), a]


def particle(texture, **fields):
    data = {"texture": texture, "duration": -1, "maxParticles": 40, "emissionRate": 30, "life": [0.8, 0.2],
            "angle": [90, 30], "speed": [200, 50], "gravity": [0, -300], "radialAccel": [0, 0],
            "positionVar": [10, 4], "startSize": [24, 8], "endSize": [6, 2], "startSpin": [0, 180],
            "endSpin": [360, 180], "startColor": colour(WHITE), "startColorVar": [0, 0, 0, 0],
            "endColor": colour(WHITE, 0), "endColorVar": [0, 0, 0, 0], "blend": "add"}
    data.update(fields)
    return data


PARTICLE_FILES = {
    # a held long note: a fountain of sparks, stars and a bright glow over the key, for as long
    # as the key is held
    "doubleHit1.plist": particle("spark.png", maxParticles=90, emissionRate=90, life=[0.75, 0.2],
                                 speed=[420, 100], angle=[90, 18], positionVar=[16, 2], startSize=[44, 10],
                                 endSize=[12, 4], startColor=colour(GOLD), endColor=colour(SUN, 0)),
    "doubleHit2.plist": particle("star.png", maxParticles=36, emissionRate=30, life=[0.9, 0.2], speed=[300, 80],
                                 angle=[90, 35], startSize=[38, 10], endSize=[14, 4], startColor=colour(WHITE),
                                 endColor=colour(GOLD, 0)),
    "doubleHit3.plist": particle("spark.png", maxParticles=14, emissionRate=20, life=[0.35, 0.1], speed=[10, 5],
                                 gravity=[0, 0], positionVar=[14, 2], startSize=[130, 16], endSize=[70, 10],
                                 startColor=colour(lighter(GOLD, 0.4), 0.85), endColor=colour(GOLD, 0)),
    # the combo bars: a burst of stars when the bar fills, and bubbles rising along it
    "comboBurst.plist": particle("star.png", duration=0.4, maxParticles=60, emissionRate=150, angle=[90, 180],
                                 speed=[320, 120], gravity=[0, -200], startSize=[30, 10], endSize=[6, 2],
                                 startColor=colour(GOLD), startColorVar=[0, 0.2, 0.2, 0],
                                 endColor=colour(PINK, 0)),
    "comboMove.plist": particle("spark.png", maxParticles=30, emissionRate=14, life=[1.6, 0.4], speed=[160, 30],
                                gravity=[0, 0], positionVar=[12, 0], startSize=[18, 6], endSize=[4, 2],
                                startColor=colour(lighter(PINK, 0.3), 0.9), endColor=colour(SUN, 0)),
    # the marker at the head of the progress bar
    "progress.plist": particle("spark.png", maxParticles=30, emissionRate=30, life=[0.5, 0.15], angle=[180, 20],
                               speed=[60, 20], gravity=[0, 0], positionVar=[2, 6], startSize=[26, 6], endSize=[6, 2],
                               startColor=colour(WHITE), endColor=colour(GOLD, 0)),
}


@writer
def particle_files(output):
    for name, data in PARTICLE_FILES.items():
        write_json(output, PARTICLES + name, data)


# ---- frame animations: "<prefix><n>.png", n from 1


def frames(prefix, count, size, draw):
    for index in range(1, count + 1):
        picture("%s%d.png" % (prefix, index), lambda ctx, w, h, i=index: draw(ctx, w, h, (i - 1) / (count - 1)),
                size)


def key_flash(hand_colour):
    """A key struck by a hand: at once a white-hot burst in the hand's colour with rays and a
    beam up the note's lane, then a thick ring opening and stars flying up, all fading out."""
    def draw(ctx, w, h, t):
        cx, cy = w / 2, h / 2
        fade = 1 - t
        quick = max(0.0, 1 - t * 2.5)   # the first frames only
        bright = lighter(hand_colour, 0.45)
        # the lane lights up above the key
        beam = cairo.LinearGradient(0, cy, 0, 0)
        beam.add_color_stop_rgba(0, *bright[:3], 0.85 * fade)
        beam.add_color_stop_rgba(1, *hand_colour[:3], 0)
        rounded_rect(ctx, cx - w * 0.13, 0, w * 0.26, cy, w * 0.1)
        ctx.set_source(beam)
        ctx.fill()
        # glow
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, w * 0.42)
        g.add_color_stop_rgba(0, 1, 1, 1, fade)
        g.add_color_stop_rgba(0.35, *bright[:3], 0.9 * fade)
        g.add_color_stop_rgba(1, *hand_colour[:3], 0)
        ctx.arc(cx, cy, w * 0.42, 0, 2 * math.pi)
        ctx.set_source(g)
        ctx.fill()
        # rays shooting out in the first frames
        if quick > 0:
            for i in range(8):
                a = i * math.pi / 4 + math.pi / 8
                inner, outer = w * (0.08 + 0.1 * t), w * (0.22 + 0.4 * t)
                ctx.move_to(cx + inner * math.cos(a), cy + inner * math.sin(a))
                ctx.line_to(cx + outer * math.cos(a), cy + outer * math.sin(a))
            ctx.set_line_width(w * 0.04)
            ctx.set_line_cap(cairo.LINE_CAP_ROUND)
            set_colour(ctx, (1, 1, 1, quick))
            ctx.stroke()
        # the ring
        ctx.new_sub_path()
        ctx.arc(cx, cy, w * (0.12 + 0.3 * t), 0, 2 * math.pi)
        ctx.set_line_width(w * 0.07 * fade + 2)
        set_colour(ctx, (*bright[:3], fade))
        ctx.stroke_preserve()
        ctx.set_line_width(w * 0.03 * fade + 1)
        set_colour(ctx, (1, 1, 1, fade))
        ctx.stroke()
        # stars flying up and out
        for i in range(7):
            a = -math.pi / 2 + (i - 3) * 0.42
            r = w * (0.12 + 0.34 * t)
            size = w * 0.06 * (1 - 0.6 * t) + 1
            star_path(ctx, cx + r * math.cos(a), cy + r * math.sin(a), size, size * 0.45, round_corners=0.12)
            set_colour(ctx, (*(GOLD if i % 2 else WHITE)[:3], min(1.0, fade * 1.4)))
            ctx.fill()
    return draw


# centred on the key line, as tall again above it for the beam
frames(FRAMES + "gamelayer_click/gamelayer_click", 13, (240, 300), key_flash(PINK))
frames(FRAMES + "gamelayer_click_blue/gamelayer_click_blue", 13, (240, 300), key_flash(BLUE))


def sound_key(ctx, w, h, t):
    """The start of a song: a rainbow light runs over the keyboard from left to right."""
    x = -w * 0.2 + t * w * 1.4
    for i, c in enumerate((BLUE, MINT, SUN, PINK)):
        g = cairo.LinearGradient(x - w * 0.25 + i * w * 0.04, 0, x + i * w * 0.04, 0)
        g.add_color_stop_rgba(0, *c[:3], 0)
        g.add_color_stop_rgba(0.8, *c[:3], 0.35 * (1 - abs(t - 0.5)))
        g.add_color_stop_rgba(1, *c[:3], 0)
        ctx.rectangle(0, 0, w, h)
        ctx.set_source(g)
        ctx.fill()


frames(FRAMES + "soundkey/soundkey", 13, (1920, 160), sound_key)


def combo_wave(ctx, w, h, t):
    for i in range(3):
        y = h - (t + i / 3) % 1.0 * h
        rounded_rect(ctx, w * 0.1, y - 10, w * 0.8, 20, 10)
        set_colour(ctx, (1, 1, 1, 0.5 * (1 - abs(0.5 - (t + i / 3) % 1.0) * 2)))
        ctx.fill()


def combo_water(ctx, w, h, t):
    """The combo bar's liquid: the game runs these frames on the bars and shows as much of them
    as the combo has filled, so each frame is the whole bar in its colours, bubbles rising."""
    combo_bar(ctx, w, h)
    for i in range(5):
        phase = (t + i / 5) % 1.0
        circle(ctx, w * (0.3 + 0.4 * ((i * 37) % 10) / 10), h - phase * h, w * 0.16 * (1 - phase * 0.5),
               (1, 1, 1, 0.6 * (1 - phase)))


frames(FRAMES + "gamelayercombo_wave/combo_wave", 9, (80, 540), combo_wave)
frames(FRAMES + "gamelayercombo_water/combo_water", 12, (40, 500), combo_water)

# ---- skeletal animations of the home page


class Rig:
    """Parts drawn into one sheet and bones that show them, with key frames per animation."""

    def __init__(self, name):
        self.name, self.parts, self.bones, self.tracks = name, {}, [], {}

    def part(self, name, size, draw):
        self.parts[name] = (size, draw)

    def bone(self, name, display, x, y, z, parent="", rotation=0, scale=(1, 1)):
        self.bones.append({"name": name, "parent": parent, "display": display and self.frame_name(display),
                           "x": x, "y": y, "rotation": rotation, "scale": list(scale), "z": z})

    def frame_name(self, part):
        return "%s_%s.png" % (self.name, part)

    def keys(self, bone, keys):
        self.tracks[bone] = keys

    def write(self, output, duration, frame_rate=24):
        folder = HOME + self.name + "/"
        # sheet: parts side by side
        x = 0
        placements = {}
        height = max(size[1] for size, _ in self.parts.values())
        for part, ((w, h), _) in self.parts.items():
            placements[part] = (x, 0, w, h)
            x += w + 2
        s, ctx = surface(x, height)
        for part, ((w, h), draw) in self.parts.items():
            one, one_ctx = surface(w, h)
            draw(one_ctx, w, h)
            ctx.set_source_surface(one, placements[part][0], 0)
            ctx.paint()
        os.makedirs(os.path.join(output, folder), exist_ok=True)
        s.write_to_png(os.path.join(output, folder, self.name + "0.png"))
        write_json(output, folder + self.name + "0.plist",
                   {"texture": self.name + "0.png",
                    "frames": {self.frame_name(p): {"x": px, "y": py, "width": pw, "height": ph}
                               for p, (px, py, pw, ph) in placements.items()}})
        write_json(output, folder + self.name + ".ExportJson",
                   {"armature": self.name, "frameRate": frame_rate, "bones": self.bones,
                    "animations": [{"name": "play", "duration": duration, "loop": True, "tracks": self.tracks}]})


def piano_mascot():
    """A little upright piano that bounces and sings notes (svg/mascot.svg). The page puts the
    armature right of and below the sun rays' centre, so the body's bone sits back on it."""
    rig = Rig("KOVAbrand")
    rig.part("body", (300, 346), svg.art("mascot"))
    rig.part("note", (120, 110), lambda ctx, w, h: eighth_note(ctx, w * 0.3, h * 0.8, h * 0.75, PINK, -0.2))
    rig.part("note2", (120, 110), lambda ctx, w, h: eighth_note(ctx, w * 0.3, h * 0.8, h * 0.75, BLUE, -0.2))
    rig.bone("body", "body", -220, 100, 1)
    rig.bone("note", "note", 150, 150, 2, "body")
    rig.bone("note2", "note2", -150, 120, 2, "body")
    rig.keys("body", [{"frame": 0, "y": 0, "scale": [1, 1]}, {"frame": 12, "y": 16, "scale": [1.04, 0.96]},
                      {"frame": 24, "y": 0, "scale": [1, 1]}, {"frame": 36, "y": 16, "scale": [1.04, 0.96]},
                      {"frame": 48, "y": 0, "scale": [1, 1]}])
    rig.keys("note", [{"frame": 0, "x": 0, "y": 0, "opacity": 0, "rotation": -10},
                      {"frame": 8, "opacity": 255}, {"frame": 40, "x": 40, "y": 90, "opacity": 0, "rotation": 15},
                      {"frame": 48, "x": 0, "y": 0, "opacity": 0}])
    rig.keys("note2", [{"frame": 0, "x": 0, "y": 0, "opacity": 0}, {"frame": 20, "opacity": 0},
                       {"frame": 28, "opacity": 255}, {"frame": 48, "x": -40, "y": 80, "opacity": 0, "rotation": -15}])
    return rig, 48


def bird():
    """A small bird carrying a note, flapping in the corner (svg/bird.svg, svg/bird_wing.svg).
    The wing sits on the bird's back, behind its eye, and flaps from there."""
    rig = Rig("vuvure")
    rig.part("body", (120, 120), svg.art("bird"))
    rig.part("wing", (60, 33), svg.art("bird_wing"))
    rig.part("note", (60, 80), lambda ctx, w, h: eighth_note(ctx, w * 0.4, h * 0.8, h * 0.75, BERRY, -0.2))
    rig.bone("body", "body", 0, 0, 1)
    rig.bone("wing", "wing", -26, -6, 2, "body")
    rig.bone("note", "note", 0, -70, 0, "body")
    rig.keys("body", [{"frame": 0, "y": 0}, {"frame": 12, "y": 14}, {"frame": 24, "y": 0}])
    rig.keys("wing", [{"frame": 0, "rotation": -20}, {"frame": 6, "rotation": 15}, {"frame": 12, "rotation": -20},
                      {"frame": 18, "rotation": 15}, {"frame": 24, "rotation": -20}])
    rig.keys("note", [{"frame": 0, "rotation": -8}, {"frame": 12, "rotation": 8}, {"frame": 24, "rotation": -8}])
    return rig, 24


def logo_badge(ctx, w, h):
    """Our mark stacked: the key badge over the word, small beside the page's title."""
    badge_box = h * 0.8
    ctx.save()
    ctx.rectangle(0, 0, w, badge_box)
    ctx.clip()
    # the mark's badge alone: drawn ten badges wide, its word lands far right of the clip
    wide = badge_box * 10
    logo(ctx, (w - badge_box * 0.78) / 2 - wide * 0.04, 0, wide, badge_box)
    ctx.restore()
    caption(ctx, "Keyplay", w / 2, h * 0.88, h * 0.2, WHITE, INK, h * 0.018, kind="round", max_width=w * 0.95,
            shadow=(0, 0, 0, 0.15))


def brand_logo():
    """Our logo, breathing."""
    rig = Rig("KOVAbrandlogo")
    rig.part("logo", (300, 300), logo_badge)
    rig.bone("logo", "logo", 0, 0, 1)
    rig.keys("logo", [{"frame": 0, "scale": [1, 1], "rotation": -2}, {"frame": 24, "scale": [1.05, 1.05], "rotation": 2},
                      {"frame": 48, "scale": [1, 1], "rotation": -2}])
    return rig, 48


def back_glow():
    """Soft sun rays turning slowly behind the page."""
    rig = Rig("backglow")

    def rays(ctx, w, h):
        cx, cy = w / 2, h / 2
        for i in range(16):
            a0 = i * math.pi / 8
            ctx.move_to(cx, cy)
            ctx.arc(cx, cy, w / 2, a0, a0 + math.pi / 16)
            ctx.close_path()
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, w / 2)
        g.add_color_stop_rgba(0, 1, 1, 0.85, 0.5)
        g.add_color_stop_rgba(1, 1, 1, 0.85, 0)
        ctx.set_source(g)
        ctx.fill()

    rig.part("rays", (1000, 1000), rays)
    rig.bone("rays", "rays", 0, 0, 0)
    rig.keys("rays", [{"frame": 0, "rotation": 0}, {"frame": 240, "rotation": 90}])
    return rig, 240


@writer
def home_armatures(output):
    for make in (piano_mascot, bird, brand_logo, back_glow):
        rig, duration = make()
        rig.write(output, duration)
