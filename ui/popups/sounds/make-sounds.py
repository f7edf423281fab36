#!/usr/bin/env python3
"""Makes the notification sounds (16-bit mono PCM, 22,050 Hz), one file per sound id:
370 a buy fill (two rising notes), 369 a sell fill (the same two notes falling), 373 a price
alarm (three bell strokes). Short and soft, so several in a row never overlap into noise."""
import math
import os
import struct
import wave

RATE = 22050


def note(freq, ms, volume=0.35, decay=6.0):
    """A sine with a few overtones, a 5 ms attack and an exponential fade."""
    n = int(RATE * ms / 1000)
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.005)
        env = attack * math.exp(-decay * t / (ms / 1000))
        s = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t) + 0.1 * math.sin(6 * math.pi * freq * t)
        out.append(volume * env * s / 1.4)
    return out


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def write(name, samples):
    with wave.open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


C6, E6, G6 = 1046.5, 1318.5, 1568.0
write("370.wav", note(C6, 140, decay=3) + silence(20) + note(G6, 220))
write("369.wav", note(G6, 140, decay=3) + silence(20) + note(C6, 220))
write("373.wav", sum((note(E6, 160, 0.3, 5) + silence(60) for _ in range(3)), []))
