#!/usr/bin/env python3
"""Writes every layout file of the install folder (res/ and passport/) from the screen
descriptions beside this script. The output is committed; run again after a change:

    assets/tools/make_layouts.py            # writes into assets/
    assets/tools/make_layouts.py --out DIR  # writes into DIR (the build compares the two)
"""

import argparse
import json
import pathlib

import game_layouts
import launcher_layouts
import menu_layouts
import profile_layouts
import shell_layouts
import signin_layouts

MODULES = [shell_layouts, signin_layouts, profile_layouts, game_layouts, menu_layouts,
           launcher_layouts]


def all_layouts():
    result = {}
    for module in MODULES:
        for path, layout in module.layouts().items():
            if path in result:
                raise SystemExit("layout written twice: " + path)
            result[path] = layout
    return result


def holds_nodes(value):
    if isinstance(value, dict):
        return "children" in value or any(holds_nodes(item) for item in value.values())
    return isinstance(value, list) and any(holds_nodes(item) for item in value)


def dump(value, depth=0):
    """JSON with one node key a line, and short values (numbers lists, key frames, leaf nodes
    that fit) on one line, so a layout reads like a tree."""
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if not isinstance(value, (dict, list)) or (len(flat) <= 96 and not holds_nodes(value)):
        return flat
    pad = " " * (depth + 1)
    if isinstance(value, dict):
        lines = ["%s%s: %s" % (pad, json.dumps(key, ensure_ascii=False), dump(item, depth + 1))
                 for key, item in value.items()]
        return "{\n" + ",\n".join(lines) + "\n" + " " * depth + "}"
    lines = [pad + dump(item, depth + 1) for item in value]
    return "[\n" + ",\n".join(lines) + "\n" + " " * depth + "]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    out = parser.parse_args().out
    for path, layout in sorted(all_layouts().items()):
        target = out / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(dump(layout) + "\n",
                          encoding="utf-8")


if __name__ == "__main__":
    main()
