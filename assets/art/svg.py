"""Characters drawn from SVG sources (svg/*.svg) through librsvg into a cairo context, at the
size the layout shows them. Every colour a source names must be one of the palette's, its
shade (darker by a fifth) or its tint (lighter by two fifths), or one of the skin and hair
tones below, so the characters stay in the world the rest of the art draws."""

import os
import re

import gi

gi.require_version("Rsvg", "2.0")
from gi.repository import Rsvg  # noqa: E402

import kit  # noqa: E402

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "svg")

# Skin and hair are not in the palette of buttons and boards; these are the only ones.
CHARACTER_TONES = {"#FFD9B8", "#F2B98F", "#6B4A3A", "#4E342B"}


def _hex(colour):
    return "#%02X%02X%02X" % tuple(round(value * 255) for value in colour[:3])


def allowed_colours():
    colours = set(CHARACTER_TONES)
    for name in dir(kit):
        value = getattr(kit, name)
        if name.isupper() and isinstance(value, tuple) and len(value) == 4:
            colours |= {_hex(value), _hex(kit.darker(value, 0.2)), _hex(kit.lighter(value, 0.4))}
    return colours


def check_palette(name, text):
    named = {colour.upper() for colour in re.findall(r"#[0-9A-Fa-f]{6}\b", text)}
    if re.search(r"#[0-9A-Fa-f]{3}\b|rgb\(", text):
        raise ValueError("%s: write colours as #RRGGBB" % name)
    strangers = sorted(named - allowed_colours())
    if strangers:
        raise ValueError("%s: colours outside the palette: %s" % (name, ", ".join(strangers)))


_handles = {}


def _handle(name):
    if name not in _handles:
        path = os.path.join(FOLDER, name + ".svg")
        with open(path, encoding="utf-8") as stream:
            text = stream.read()
        check_palette(name, text)
        _handles[name] = Rsvg.Handle.new_from_data(text.encode("utf-8"))
    return _handles[name]


def draw(ctx, name, x, y, w, h):
    """Draws the source into the box, keeping its proportions, centred."""
    viewport = Rsvg.Rectangle()
    viewport.x, viewport.y, viewport.width, viewport.height = x, y, w, h
    if not _handle(name).render_document(ctx, viewport):
        raise ValueError("%s: librsvg could not draw it" % name)


def art(name):
    """A picture's drawing made of the whole source."""
    return lambda ctx, w, h: draw(ctx, name, 0, 0, w, h)
