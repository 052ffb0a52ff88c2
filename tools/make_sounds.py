#!/usr/bin/env python3
"""Synthesises the game's sounds as 16-bit PCM WAV files and writes their AudioClip assets.

Every clip is made here from sine tones and envelopes, so the output is the same on every run:
  assets/Sounds/coin.wav      Coin.json       a bright two-note blip per coin earned
  assets/Sounds/buy.wav       Buy.json        a rising three-note chime for a purchase
  assets/Sounds/star_fill.wav StarFill.json   a sweep up as a star fills
  assets/Sounds/upgrade.wav   Upgrade.json    an arpeggio that lands on a held chord
  assets/Sounds/gameplay.wav  Gameplay.json   a four-bar loop for play (loops without a seam)
Run it after changing a sound:  tools/make_sounds.py
"""

import json
import math
import pathlib
import struct
import wave

SOUNDS = pathlib.Path(__file__).resolve().parent.parent / "assets" / "Sounds"
RATE = 22050


def note(name):
    """Frequency of a note such as "A4" or "C#5" (equal temperament, A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitone = steps[name[0]] + (1 if "#" in name else 0)
    octave = int(name[-1])
    return 440.0 * 2 ** ((semitone + 12 * (octave - 4)) / 12)


def tone(freq, seconds, volume=0.5, attack=0.005, release=0.05, harmonics=(1.0, 0.3, 0.1), bend=0.0):
    """A tone with a few harmonics and a linear attack and release; `bend` glides the pitch by that
    fraction over the tone."""
    count = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(count):
        t = i / RATE
        f = freq * (1.0 + bend * t / seconds)
        phase += 2 * math.pi * f / RATE
        v = sum(a * math.sin(phase * (k + 1)) for k, a in enumerate(harmonics)) / sum(harmonics)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= min(1.0, (seconds - t) / release) if release > 0 else 1.0
        out.append(v * env * volume)
    return out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix(*tracks):
    out = [0.0] * max(len(t) for t in tracks)
    for track in tracks:
        for i, v in enumerate(track):
            out[i] += v
    return out


def at(seconds, track):
    """`track` starting `seconds` in."""
    return silence(seconds) + track


def write(name, samples):
    SOUNDS.mkdir(parents=True, exist_ok=True)
    peak = max(1e-9, max(abs(v) for v in samples))
    scale = min(1.0, 0.9 / peak)  # never clip
    frames = b"".join(struct.pack("<h", int(round(v * scale * 32767))) for v in samples)
    with wave.open(str(SOUNDS / name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def clip_asset(asset, wav):
    text = json.dumps({"data": {"type": "AudioClip", "fields": {"file": "Sounds/" + wav}}}, indent=1)
    (SOUNDS / (asset + ".json")).write_text(text + "\n")


def coin():
    return mix(tone(note("B5"), 0.07, 0.5, release=0.02), at(0.06, tone(note("E6"), 0.16, 0.5, release=0.12)))


def buy():
    notes = [("C5", 0.0), ("E5", 0.08), ("G5", 0.16), ("C6", 0.24)]
    return mix(*(at(start, tone(note(n), 0.3, 0.35, release=0.2, harmonics=(1.0, 0.5, 0.25))) for n, start in notes))


def star_fill():
    return mix(tone(note("C5"), 0.45, 0.45, attack=0.02, release=0.15, bend=1.0),
               at(0.3, tone(note("C7"), 0.25, 0.2, release=0.2, harmonics=(1.0,))))


def upgrade():
    arpeggio = [("G4", 0.0), ("C5", 0.07), ("E5", 0.14), ("G5", 0.21)]
    parts = [at(start, tone(note(n), 0.12, 0.35, release=0.05)) for n, start in arpeggio]
    parts += [at(0.28, tone(note(n), 0.45, 0.25, release=0.35)) for n in ("C5", "E5", "G5", "C6")]
    return mix(*parts)


def gameplay():
    """Four bars at 120 beats a minute over C, A minor, F, G: bass on each beat, a chord pad and
    a plucked melody. Every note ends inside the loop, so the end meets the start without a click."""
    beat = 0.5
    chords = [("C3", "C4", "E4", "G4"), ("A2", "A3", "C4", "E4"), ("F2", "F3", "A3", "C4"), ("G2", "G3", "B3", "D4")]
    melody = ["E5", "G5", "C6", "G5", "E5", "A5", "C6", "A5", "F5", "A5", "C6", "A5", "D5", "G5", "B5", "G5"]
    parts = []
    for bar in range(4):
        bass, *pad = chords[bar]
        start = bar * 4 * beat
        for b in range(4):
            parts.append(at(start + b * beat, tone(note(bass), beat * 0.9, 0.35, release=0.1)))
        for n in pad:
            parts.append(at(start, tone(note(n), 4 * beat - 0.02, 0.08, attack=0.05, release=0.3, harmonics=(1.0,))))
        for b in range(4):
            n = melody[bar * 4 + b]
            parts.append(at(start + b * beat, tone(note(n), beat * 0.6, 0.2, release=0.2)))
    loop = mix(*parts)
    return (loop + silence(4 * 4 * beat))[: int(4 * 4 * beat * RATE)]


def main():
    for asset, wav, make in [
        ("Coin", "coin.wav", coin),
        ("Buy", "buy.wav", buy),
        ("StarFill", "star_fill.wav", star_fill),
        ("Upgrade", "upgrade.wav", upgrade),
        ("Gameplay", "gameplay.wav", gameplay),
    ]:
        write(wav, make())
        clip_asset(asset, wav)
        print("wrote Sounds/" + wav)


if __name__ == "__main__":
    main()
