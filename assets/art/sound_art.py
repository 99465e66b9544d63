"""Sounds: synthesised here sample by sample and encoded to mp3 with lame."""

import math
import os
import random
import struct
import subprocess
import tempfile
import wave

from catalogue import writer

RATE = 44100


def button_click():
    """A soft wooden "tock": two decaying partials and a breath of noise at the start."""
    rng = random.Random(5)
    samples = []
    for n in range(int(RATE * 0.09)):
        t = n / RATE
        body = math.sin(2 * math.pi * 1180 * t) * math.exp(-t / 0.018)
        ring = 0.45 * math.sin(2 * math.pi * 2360 * t + 0.5) * math.exp(-t / 0.008)
        knock = 0.35 * (rng.random() * 2 - 1) * math.exp(-t / 0.0015)
        attack = min(1.0, t / 0.0008)
        samples.append(0.55 * attack * (body + ring + knock))
    return samples


def write_mp3(samples, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        wav = os.path.join(folder, "sound.wav")
        with wave.open(wav, "wb") as stream:
            stream.setnchannels(1)
            stream.setsampwidth(2)
            stream.setframerate(RATE)
            stream.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))
        subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)


@writer
def sounds(output):
    click = button_click()
    for folder in ("res", "passport"):
        write_mp3(click, os.path.join(output, folder, "audio", "Buttonclick.mp3"))
