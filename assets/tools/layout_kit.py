"""Node builders for our layout files (the JSON format of platform/stage/README.md).

Positions are in the parent's points from its lower-left corner; widgets other than
panels, lists and plain nodes are anchored at their centre unless told otherwise.
"""

FONT = "passport/fonts/DFPHaiBaoW12-GB.ttf"
WHITE = [255, 255, 255]
BROWN = [115, 98, 94]
HINT = [170, 160, 150]


def _node(kind, name, pos, size, children, extra):
    node = {"type": kind, "name": name}
    if pos is not None:
        node["position"] = [round(pos[0], 2), round(pos[1], 2)]
    if size is not None:
        node["size"] = [round(size[0], 2), round(size[1], 2)]
    node.update({key: value for key, value in extra.items() if value is not None})
    if children:
        node["children"] = list(children)
    return node


def root(size, children, **extra):
    return _node("Node", "Layer", None, size, children, extra)


def node(name, pos, children=(), **extra):
    return _node("Node", name, pos, None, children, extra)


def panel(name, pos, size, children=(), **extra):
    return _node("Layout", name, pos, size, children, extra)


def region(name, pos, size, children=()):
    """An invisible panel that opens a field or picks a choice when tapped."""
    return panel(name, pos, size, children, touchEnabled=True)


def sprite(name, pos, image, size, children=(), **extra):
    return _node("Sprite", name, pos, size, children, dict(image=image, **extra))


def image(name, pos, picture, size, children=(), **extra):
    return _node("ImageView", name, pos, size, children, dict(image=picture, **extra))


def particle(name, pos, file, **extra):
    return _node("Particle", name, pos, None, (), dict(file=file, **extra))


def button(name, pos, size, normal=None, pressed=None, title=None, font_size=None,
           title_color=None, children=(), **extra):
    """A button; without pictures it is a transparent touch area."""
    fields = {}
    if normal is not None:
        fields["normal"] = normal
        fields["pressed"] = pressed or normal
    if title is not None:
        fields["title"] = title
        fields["titleFont"] = FONT
        fields["titleFontSize"] = font_size or 40
        fields["titleColor"] = title_color or WHITE
    fields.update(extra)
    return _node("Button", name, pos, size, children, fields)


def text(name, pos, string, font_size, color=None, children=(), **extra):
    fields = dict(text=string, font=FONT, fontSize=font_size, textColor=color or WHITE)
    fields.update(extra)
    return _node("Text", name, pos, None, children, fields)


def hint(name, pos, string, font_size, children=(), **extra):
    """A grey hint label, anchored at its left edge: the text field takes its place."""
    return text(name, pos, string, font_size, HINT, children, anchor=[0, 0.5], hAlign="left",
                **extra)


def checkbox(name, pos, size, children=(), **extra):
    return _node("CheckBox", name, pos, size, children,
                 dict(background="passport/image/login/checkBoxOff.png",
                      cross="passport/image/login/checkBoxOn.png", **extra))


def ring(name, framed_size, at=None, picture="passport/image/login/tab.png", margin=20):
    """A keyboard focus marker framing its parent (or the area of that size centred at
    `at`); the pages hide it at start."""
    width, height = framed_size
    centre = at or (width / 2, height / 2)
    return sprite(name, centre, picture, (width + margin, height + margin), visible=False)


def scroll_view(name, pos, size, direction, children=(), **extra):
    return _node("ScrollView", name, pos, size, children, dict(direction=direction, **extra))


def list_view(name, pos, size, children=(), **extra):
    return _node("ListView", name, pos, size, children, dict(direction="vertical", **extra))


def piano_keys(count, lowest, size, folder):
    """On-screen keys PianoKey1.. in key order; black keys lie over the white ones."""
    width, height = size
    black_steps = {1, 3, 6, 8, 10}
    whites = sum(1 for pitch in range(lowest, lowest + count) if pitch % 12 not in black_steps)
    white_width = width / whites
    keys = []
    white_index = 0
    for number in range(1, count + 1):
        pitch = lowest + number - 1
        name = "PianoKey%d" % number
        if pitch % 12 in black_steps:
            key_size = (white_width * 0.6, height * 0.62)
            pos = (white_index * white_width, height - key_size[1] / 2)
            keys.append(button(name, pos, key_size, folder + "blackkey.png",
                               folder + "blackkey_press.png", zOrder=1))
        else:
            pos = (white_index * white_width + white_width / 2, height / 2)
            keys.append(button(name, pos, (white_width - 2, height),
                               folder + "whitekey.png", folder + "whitekey_press.png"))
            white_index += 1
    return keys
