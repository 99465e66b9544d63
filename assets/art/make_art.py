#!/usr/bin/env python3
"""Draws every picture, sprite sheet, particle file and animation of the game into an output
folder laid out as the install folder (res/, passport/):

    make_art.py <layout source folder (assets/)> <output folder>

Pictures are drawn at the size the layouts show them (read from the layout files), so nothing
is stretched; pictures only the code names carry their size here. Each family of pictures
lives in its own module and registers its pictures in `catalogue`."""

import json
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import importlib  # noqa: E402

import catalogue  # noqa: E402
from kit import save, surface  # noqa: E402

# Every module named *_art.py registers its family of pictures when imported.
for module in sorted(os.listdir(os.path.dirname(os.path.abspath(__file__)))):
    if module.endswith("_art.py"):
        importlib.import_module(module[:-3])

PICTURE_KEYS = {"image", "normal", "pressed", "disabled", "background", "backgroundSelected", "cross",
                "backgroundDisabled", "crossDisabled", "backgroundImage"}


def layout_sizes(source):
    """Picture name -> the largest size a layout shows it at (the launcher's names are below res/)."""
    sizes = {}

    def walk(node, prefix):
        size = node.get("size")
        for key, value in node.items():
            if key in PICTURE_KEYS and isinstance(value, str) and size and size[0] > 0 and size[1] > 0:
                name = value if value.startswith(("res/", "passport/")) else prefix + value
                old = sizes.get(name)
                if old is None or size[0] * size[1] > old[0] * old[1]:
                    sizes[name] = (size[0], size[1])
        for child in node.get("children", []):
            walk(child, prefix)

    for top in ("res", "passport"):
        for folder, _, files in os.walk(os.path.join(source, top)):
            for file in files:
                if file.endswith(".csb"):
                    with open(os.path.join(folder, file), encoding="utf-8") as stream:
                        walk(json.load(stream), "res/")
    return sizes


def draw_one(job):
    name, size, output = job
    entry = catalogue.PICTURES[name]
    width, height = size
    s, ctx = surface(width, height)
    entry.draw(ctx, s.get_width(), s.get_height())
    save(s, os.path.join(output, name))
    return name


def main():
    source, output = sys.argv[1], sys.argv[2]
    sizes = layout_sizes(source)
    jobs = []
    for name, entry in sorted(catalogue.PICTURES.items()):
        size = entry.size or sizes.get(name)
        if size is None:
            sys.exit("make_art: no size for %s (no layout shows it; give it one)" % name)
        jobs.append((name, size, output))
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        for _ in pool.imap_unordered(draw_one, jobs, chunksize=4):
            pass
    for writer in catalogue.WRITERS:
        writer(output)
    print("make_art: %d pictures, %d other files" % (len(jobs), len(catalogue.WRITERS)))


if __name__ == "__main__":
    main()
