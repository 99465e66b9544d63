"""The list of everything make_art.py writes: pictures (name, drawing, optional size) and
writers of other files (sheets, particle files, animations)."""

from collections import namedtuple

Picture = namedtuple("Picture", "draw size")
PICTURES = {}
WRITERS = []


def picture(name, draw, size=None):
    if name in PICTURES:
        raise ValueError("picture registered twice: " + name)
    PICTURES[name] = Picture(draw, size)


def writer(function):
    WRITERS.append(function)
    return function
