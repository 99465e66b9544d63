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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    out = parser.parse_args().out
    for path, layout in sorted(all_layouts().items()):
        target = out / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(json.dumps(layout, ensure_ascii=False, indent=1) + "\n",
                          encoding="utf-8")


if __name__ == "__main__":
    main()
