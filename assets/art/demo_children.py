#!/usr/bin/env python3
"""The stand-in's demo children: our drawn boy (svg/child.svg) and girl (svg/child_girl.svg),
280 pixels square as the picture editor writes them, each on a backdrop of its own so the
children of one account tell apart. Written as a C++ source for the stand-in, which serves
them without files beside it:

    demo_children.py <output .cpp>
"""

import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from kit import BERRY, BLUE, CORAL, MINT, SUN, lighter, surface  # noqa: E402
import svg  # noqa: E402

SIDE = 280
# One backdrop a variant; the stand-in picks the variant by the child's place in its store.
BACKDROPS = [lighter(colour, 0.55) for colour in (CORAL, BLUE, MINT, SUN, BERRY)]


def picture_png(source, backdrop):
    s, ctx = surface(SIDE, SIDE)
    ctx.set_source_rgba(*backdrop)
    ctx.paint()
    # The pages show the picture through a round window: head and shoulders fill the square,
    # the face a little above its middle.
    svg.draw(ctx, source, 0, SIDE * 0.06, SIDE, SIDE)
    data = io.BytesIO()
    s.write_to_png(data)
    return data.getvalue()


def literal(data):
    """The bytes as adjacent C++ string literals of octal escapes (a hex escape would swallow
    the digits after it)."""
    lines = []
    for start in range(0, len(data), 40):
        lines.append('        "' + "".join("\\%03o" % byte for byte in data[start:start + 40]) + '"')
    return "\n".join(lines)


def pictures(name, source):
    entries = ",\n".join("    std::string_view(\n%s,\n        %d)" % (literal(png), len(png))
                         for png in (picture_png(source, backdrop) for backdrop in BACKDROPS))
    return "const std::array<std::string_view, kDrawnChildVariants> %s = {\n%s,\n};\n" % (name, entries)


def main():
    output = sys.argv[1]
    text = ("// Made by assets/art/demo_children.py at build time; not edited by hand.\n"
            "#include \"standin/drawn_children.h\"\n\n"
            + pictures("kDrawnBoys", "child") + "\n" + pictures("kDrawnGirls", "child_girl"))
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8") as stream:
        stream.write(text)


if __name__ == "__main__":
    main()
