#!/usr/bin/env python3
"""Synthesises Tapway's sound effects into assets/Sounds/.

Every clip is built from a handful of oscillators, envelopes, filters and a
little noise, so the game ships with no recorded audio at all. The output is
byte-identical on every run: each clip draws its noise from its own random
generator seeded with the clip's name, so retuning one clip never changes the
others.

Format: RIFF/WAVE, PCM 16-bit, mono, 44100 Hz, peaks normalised to -3 dBFS
(leaves room for the mixer when a death sound lands on top of a diamond).

Usage:
    tools/gen_sounds.py              # writes <repo>/assets/Sounds/*.wav
    tools/gen_sounds.py --out DIR    # writes somewhere else
"""

import argparse
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
PEAK_DBFS = -3.0
TAU = 2.0 * math.pi

# Longest clip we accept; fanfares are the long ones and still stay under this
# so no effect ever hangs around after the moment it belongs to.
MAX_SECONDS = 1.6


# ---------------------------------------------------------------------------
# Small synthesis toolkit. Signals are plain lists of floats in [-1, 1].
# ---------------------------------------------------------------------------

def count(dur):
    """Samples in `dur` seconds."""
    return max(1, int(round(dur * RATE)))


def hz(note):
    """Equal-tempered pitch of a note name such as 'C5' or 'F#4' (A4 = 440)."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[note[0]]
    rest = note[1:]
    if rest[0] == "#":
        semis += 1
        rest = rest[1:]
    elif rest[0] == "b":
        semis -= 1
        rest = rest[1:]
    semis += (int(rest) - 4) * 12
    return 440.0 * 2.0 ** (semis / 12.0)


def glide(f0, f1, bend=1.0):
    """Pitch path from f0 to f1 Hz over a clip, moving evenly in musical
    terms (exponentially in Hz). bend < 1 gets most of the way there early,
    bend > 1 lingers at the start and hurries at the end."""
    ratio = f1 / f0
    return lambda u: f0 * ratio ** (u ** bend)


def linear(f0, f1):
    """Pitch path moving evenly in Hz: sounds like it speeds up at the top."""
    return lambda u: f0 + (f1 - f0) * u


def _wave(shape, phase):
    """One oscillator sample; `phase` is in cycles, 0..1."""
    if shape == "sine":
        return math.sin(TAU * phase)
    if shape == "tri":
        # Starts at 0 going up so notes begin without a step.
        return 4.0 * abs(((phase + 0.75) % 1.0) - 0.5) - 1.0
    if shape == "square":
        # A saturated sine: square-ish buzz without the aliasing fizz of a
        # hard square, which is what keeps the chip sounds "clean".
        return math.tanh(3.0 * math.sin(TAU * phase)) / math.tanh(3.0)
    raise ValueError("unknown oscillator shape %r" % shape)


def tone(dur, freq, shape="sine", vib_rate=0.0, vib_depth=0.0):
    """An oscillator `dur` seconds long.

    freq      Hz, or a function of progress u in [0, 1) giving Hz.
    vib_rate  vibrato speed in Hz.
    vib_depth vibrato width in semitones, or a function of u.
    """
    n = count(dur)
    pitch = freq if callable(freq) else (lambda u: freq)
    depth = vib_depth if callable(vib_depth) else (lambda u: vib_depth)
    out = []
    phase = 0.0
    for i in range(n):
        u = i / n
        f = pitch(u)
        if vib_rate:
            f *= 2.0 ** (depth(u) * math.sin(TAU * vib_rate * i / RATE) / 12.0)
        out.append(_wave(shape, phase))
        phase = (phase + f / RATE) % 1.0
    return out


def noise(dur, rng):
    """White noise."""
    return [rng.uniform(-1.0, 1.0) for _ in range(count(dur))]


def perc(dur, attack=0.002, decay=0.1):
    """Percussive envelope: linear rise over `attack` s, then exponential fall
    with time constant `decay` s (down to ~5% after 3 * decay)."""
    out = []
    for i in range(count(dur)):
        t = i / RATE
        out.append(t / attack if t < attack else math.exp(-(t - attack) / decay))
    return out


def swell(dur, attack=0.01, release=0.05):
    """Held envelope: rise over `attack`, flat, fall over `release` with an
    eased (cosine) shape so sustained notes end smoothly."""
    n = count(dur)
    a = count(attack)
    r = count(release)
    out = []
    for i in range(n):
        g = 1.0
        if i < a:
            g = i / a
        left = n - 1 - i
        if left < r:
            g *= 0.5 - 0.5 * math.cos(math.pi * left / r)
        out.append(g)
    return out


def hump(dur, power=1.0):
    """Rise-and-fall envelope shaped like half a sine: for whooshes."""
    n = count(dur)
    return [math.sin(math.pi * i / n) ** power for i in range(n)]


def mul(*signals):
    """Sample-by-sample product; as long as the shortest input."""
    out = list(signals[0])
    for s in signals[1:]:
        out = [a * b for a, b in zip(out, s)]
    return out


def gain(signal, g):
    return [x * g for x in signal]


def add(*signals):
    """Sum of signals starting together; as long as the longest."""
    return mix(*[(0.0, s) for s in signals])


def mix(*layers):
    """Lay signals on a timeline. Each layer is (start_seconds, signal) or
    (start_seconds, signal, gain)."""
    placed = [(int(round(layer[0] * RATE)), layer[1], layer[2] if len(layer) > 2 else 1.0)
              for layer in layers]
    out = [0.0] * max(start + len(signal) for start, signal, _ in placed)
    for start, signal, g in placed:
        for i, x in enumerate(signal):
            out[start + i] += g * x
    return out


def lowpass(signal, cutoff):
    """One-pole low-pass. cutoff is Hz or a function of progress u."""
    n = len(signal)
    fc = cutoff if callable(cutoff) else (lambda u: cutoff)
    out = []
    y = 0.0
    for i, x in enumerate(signal):
        a = 1.0 - math.exp(-TAU * fc(i / n) / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(signal, cutoff):
    """One-pole high-pass: what the low-pass takes away."""
    return [x - y for x, y in zip(signal, lowpass(signal, cutoff))]


def bandpass(signal, centre, q=2.0):
    """State-variable band-pass; centre is Hz or a function of progress u.
    Gives noise a pitch you can sweep, which is what makes a whoosh."""
    n = len(signal)
    fc = centre if callable(centre) else (lambda u: centre)
    damp = 1.0 / q
    low = band = 0.0
    out = []
    for i, x in enumerate(signal):
        # Clamped well below RATE / 6, where this filter stays stable.
        f = 2.0 * math.sin(math.pi * min(fc(i / n), 6000.0) / RATE)
        low += f * band
        high = x - low - damp * band
        band += f * high
        out.append(band)
    return out


# ---------------------------------------------------------------------------
# Voices: little instruments the clips share.
# ---------------------------------------------------------------------------

def bell(freq, dur, decay=0.2, partials=((1.0, 1.0), (2.76, 0.45), (5.40, 0.22), (8.93, 0.1))):
    """Glassy struck bar. The partial ratios are those of a free metal bar, so
    it reads as "chime" rather than "beep"; higher partials die faster."""
    layers = []
    for ratio, level in partials:
        # Partials up past 15 kHz only add hiss on phone speakers; drop them.
        if freq * ratio > 15000.0:
            continue
        layers.append(gain(mul(tone(dur, freq * ratio), perc(dur, 0.001, decay / ratio ** 0.5)), level))
    return add(*layers)


def marimba(freq, dur, decay=0.09):
    """Woody mallet note: a sine body plus a quick fourth-harmonic knock."""
    body = mul(tone(dur, freq), perc(dur, 0.002, decay))
    knock = mul(tone(dur, freq * 4.0), perc(dur, 0.001, decay / 5.0))
    return add(body, gain(knock, 0.3))


def brass(freq, dur, vibrato=0.0):
    """Bright fanfare horn: a stack of harmonics at 1/k level, a lazy attack
    and a low-pass that closes slightly as the note settles."""
    layers = [gain(tone(dur, freq * k, vib_rate=5.5, vib_depth=vibrato), 1.0 / k) for k in range(1, 7)]
    body = lowpass(add(*layers), lambda u: 3500.0 - 1500.0 * u)
    return mul(body, swell(dur, 0.025, min(0.08, dur / 3)))


def chip(freq, dur, shape="square", decay=0.12):
    """Game-console lead: soft square (or triangle) with a tamed top end."""
    return mul(lowpass(tone(dur, freq, shape), 5000.0), perc(dur, 0.003, decay))


def soft(freq, dur, attack=0.01, release=0.08):
    """Gentle sine note with a touch of octave for presence: UI cues."""
    body = add(tone(dur, freq), gain(tone(dur, freq * 2.0), 0.15))
    return mul(body, swell(dur, attack, release))


def sparkle(rng, lo=2500.0, hi=7000.0):
    """A tiny high glint; scatter a few for glitter."""
    dur = 0.05
    return mul(tone(dur, rng.uniform(lo, hi)), perc(dur, 0.0005, 0.008))


def thud(dur=0.16, start=130.0, end=45.0):
    """Low body hit for landings and deaths: a falling sine kick."""
    return mul(tone(dur, glide(start, end, 0.5)), perc(dur, 0.001, 0.045))


def blob(dur, freq, wobble_rate, wobble_depth):
    """Snail voice: a round, wobbling, muffled note."""
    body = add(tone(dur, freq, "sine", wobble_rate, wobble_depth),
               gain(tone(dur, freq, "tri", wobble_rate, wobble_depth), 0.35))
    return mul(lowpass(body, 1400.0), swell(dur, 0.015, dur * 0.4))


# ---------------------------------------------------------------------------
# The clips. Each takes the clip's own random generator.
# ---------------------------------------------------------------------------

def touch_click(rng):
    # Crisp, dry tick for turning at an arrow block: short enough that fast
    # double taps stay two distinct ticks.
    dur = 0.045
    body = mul(tone(dur, glide(3200.0, 1800.0)), perc(dur, 0.0005, 0.006))
    tick = mul(highpass(noise(dur, rng), 3000.0), perc(dur, 0.0002, 0.0015))
    return add(body, gain(tick, 0.6))


def button_click(rng):
    # Soft, rounded UI click: lower and duller than the in-game tap so menus
    # feel calmer than play.
    dur = 0.07
    body = mul(tone(dur, glide(1100.0, 700.0), "tri"), perc(dur, 0.001, 0.012))
    low = mul(tone(dur, glide(260.0, 160.0)), perc(dur, 0.001, 0.015))
    tick = mul(lowpass(noise(dur, rng), 2500.0), perc(dur, 0.0003, 0.002))
    return add(body, gain(low, 0.5), gain(tick, 0.3))


def boing(dur, path, shape, wobble_rate, wobble_depth, decay):
    """Spring jump: rising pitch with a wobble that dies as the spring settles."""
    body = tone(dur, path, shape, wobble_rate, lambda u: wobble_depth * (1.0 - u))
    octave = tone(dur, lambda u: 2.0 * path(u), "sine", wobble_rate, lambda u: wobble_depth * (1.0 - u))
    return mul(add(body, gain(octave, 0.2)), perc(dur, 0.004, decay))


def jump_bird_red_1(rng):
    # Classic spring "boing": a broad climb with a slow, wide wobble.
    return boing(0.28, glide(220.0, 660.0, 0.6), "sine", 14.0, 1.5, 0.11)


def jump_bird_red_2(rng):
    # Tighter cartoon twang: a quick steep rise and a faster, narrower wobble.
    return boing(0.22, glide(300.0, 1000.0, 0.4), "tri", 22.0, 1.0, 0.08)


def jump_bird_red_3(rng):
    # Double bounce: a big boing and a smaller, higher echo of it.
    first = boing(0.18, glide(260.0, 720.0, 0.5), "sine", 16.0, 1.2, 0.07)
    second = boing(0.16, glide(380.0, 860.0, 0.5), "sine", 18.0, 0.8, 0.06)
    return mix((0.0, first), (0.16, second, 0.5))


def jump_0(rng):
    # Plain light hop: a pure tone rising evenly in Hz, so it seems to
    # accelerate upward.
    dur = 0.16
    body = add(tone(dur, linear(420.0, 840.0)), gain(tone(dur, linear(840.0, 1680.0)), 0.12))
    return mul(body, swell(dur, 0.003, 0.07))


def jump_1(rng):
    # Snappy hop: a fast two-octave rise in a soft square, punchier than jump0.
    dur = 0.14
    return mul(lowpass(tone(dur, glide(300.0, 1200.0), "square"), 4000.0), perc(dur, 0.002, 0.06))


def jump_2(rng):
    # Airy "whoop": leaps most of the way at once, then floats at the top with
    # a small shimmer, like hang time.
    dur = 0.2
    path = glide(350.0, 950.0, 0.35)
    body = add(tone(dur, path, "tri", 7.0, lambda u: 0.4 * u),
               gain(tone(dur, lambda u: 2.0 * path(u), "sine", 7.0, lambda u: 0.4 * u), 0.25))
    return mul(body, swell(dur, 0.004, 0.09))


def chip_step(f, dur):
    """One step of the stepped hop: soft square plus triangle, flicked up."""
    path = glide(f * 0.94, f, 0.3)
    body = add(gain(tone(dur, path, "square"), 0.5), tone(dur, path, "tri"))
    return mul(lowpass(body, 5000.0), swell(dur, 0.002, 0.02))


def jump_3(rng):
    # Stepped hop: three quick rising steps, each with a tiny upward flick,
    # for a chiptune feel.
    step = 0.055
    notes = [hz("G5"), hz("B5"), hz("D6")]
    layers = []
    for i, f in enumerate(notes):
        dur = step + (0.06 if i == len(notes) - 1 else 0.01)
        layers.append((i * step, chip_step(f, dur), 1.0))
    return mix(*layers)


def diamond(rng):
    # Bright, glassy two-note chime (a rising fifth) with glitter on the tail:
    # the most frequent reward, so it has to stay pleasant on repeat.
    first = bell(hz("E6"), 0.42, 0.12)
    second = bell(hz("B6"), 0.42, 0.16)
    layers = [(0.0, first, 0.8), (0.06, second, 0.9)]
    for i in range(6):
        layers.append((0.05 + rng.uniform(0.0, 0.3), sparkle(rng, 4000.0, 8000.0), 0.25 * (1.0 - i / 8.0)))
    return mix(*layers)


def bird_red_dead(rng):
    # Cartoon squawk-and-drop: a rough falling cry that ends in a soft thud.
    dur = 0.42
    cry = tone(dur, glide(900.0, 180.0, 0.7), "square", 30.0, 0.8)
    cry = mul(lowpass(cry, 3000.0), swell(dur, 0.005, 0.15))
    hit = add(thud(0.16), gain(mul(lowpass(noise(0.1, rng), 400.0), perc(0.1, 0.001, 0.03)), 0.8))
    return mix((0.0, cry, 0.7), (0.36, hit, 1.0))


def dead_0(rng):
    # The default fall: a sad slow slide down, then a heavy bump.
    dur = 0.4
    slide = mul(tone(dur, glide(660.0, 110.0, 1.2), "tri"), swell(dur, 0.005, 0.12))
    return mix((0.0, slide, 0.8), (0.34, thud(0.18, 120.0, 40.0), 1.0))


def dead_1(rng):
    # Crunch: a gritty, crackling burst over a falling buzz, for hard hits.
    dur = 0.42
    grit = noise(dur, rng)
    # Chop the noise into 6-14 ms grains of random loudness: that's the crackle.
    chopped = []
    while len(chopped) < len(grit):
        level = rng.uniform(0.2, 1.0)
        chopped.extend([level] * count(rng.uniform(0.006, 0.014)))
    crunch = mul(lowpass(grit, lambda u: 5000.0 * (0.06 ** u)), chopped, perc(dur, 0.001, 0.09))
    buzz = mul(lowpass(tone(dur, glide(400.0, 70.0), "square"), 2000.0), perc(dur, 0.002, 0.14))
    return add(gain(crunch, 1.4), gain(buzz, 0.5), thud(0.15, 110.0, 45.0))


def dead_2(rng):
    # Warbly wind-down, like a toy running out of battery: the wobble grows as
    # the pitch sinks.
    dur = 0.5
    path = glide(520.0, 90.0, 0.8)
    body = add(tone(dur, path, "sine", 9.0, lambda u: 2.0 * u), gain(tone(dur, path, "tri", 9.0, lambda u: 2.0 * u), 0.4))
    body = mul(body, swell(dur, 0.005, 0.15))
    return mix((0.0, body, 0.8), (0.46, thud(0.14, 100.0, 40.0), 0.7))


def game_over_show(rng):
    # Gentle "aww" as the panel slides in: G4, E4, C4 falling, so losing stings
    # a little but never grates.
    def note(f, dur):
        return mul(add(tone(dur, f, "tri"), gain(tone(dur, f * 2.0), 0.2)), swell(dur, 0.01, 0.08))
    return mix((0.0, note(hz("G4"), 0.18)),
               (0.2, note(hz("E4"), 0.18)),
               (0.4, note(hz("C4"), 0.45)))


def level_up(rng):
    # Quick upbeat climb C5-E5-G5-C6 with the top note ringing: also plays on
    # respawn, so it says "go again".
    step = 0.07
    layers = []
    for i, name in enumerate(["C5", "E5", "G5"]):
        layers.append((i * step, chip(hz(name), 0.12, decay=0.05), 0.8))
    top = mul(add(tone(0.32, hz("C6"), "square", 6.0, 0.2), gain(tone(0.32, hz("C6")), 0.5)),
              perc(0.32, 0.003, 0.12))
    layers.append((3 * step, lowpass(top, 5000.0), 0.7))
    return mix(*layers)


def finish_win(rng):
    # Short triumphant major fanfare: a C-E-G pickup into a held C major chord
    # with the top C singing over it and a low drum hit on the downbeat.
    pickup = [(0.0, "C5"), (0.13, "E5"), (0.26, "G5")]
    layers = [(t, brass(hz(n), 0.12), 0.5) for t, n in pickup]
    hold = 0.39
    chord_len = 0.8
    layers.append((hold, brass(hz("C6"), chord_len, vibrato=0.15), 0.55))
    for name in ("C5", "E5", "G5"):
        layers.append((hold, brass(hz(name), chord_len), 0.28))
    layers.append((hold, thud(0.3, 110.0, 55.0), 0.6))
    return mix(*layers)


def zoom_map(rng):
    # Soft airy whoosh as the camera pulls out to the map: band-passed noise
    # sweeping up, then easing back down as the view settles.
    dur = 0.55
    centre = lambda u: 300.0 + 2700.0 * math.sin(math.pi * min(1.0, u / 0.6) / 2.0) - 1200.0 * max(0.0, u - 0.6) / 0.4
    air = bandpass(noise(dur, rng), centre, q=1.5)
    body = lowpass(noise(dur, rng), 600.0)
    return mul(add(air, gain(body, 0.5)), hump(dur, 1.5))


def help_dialog(rng):
    # Two soft friendly notes rising a fourth (E5 to A5): "here's a tip",
    # attention without alarm.
    return mix((0.0, soft(hz("E5"), 0.16, 0.008, 0.1)),
               (0.13, soft(hz("A5"), 0.25, 0.008, 0.18)))


def snail_0(rng):
    # Lazy "blorp": a low wobble sagging downward.
    return blob(0.28, glide(240.0, 170.0), 9.0, 1.5)


def snail_1(rng):
    # Curious "bwip?": the wobble bends up at the end like a question.
    return blob(0.24, glide(170.0, 280.0, 1.5), 11.0, 1.2)


def snail_2(rng):
    # Double "bloop-bloop", the second one higher and brighter.
    return mix((0.0, blob(0.15, glide(190.0, 220.0), 10.0, 1.0)),
               (0.18, blob(0.17, glide(250.0, 290.0), 12.0, 1.0), 0.9))


def snail_3(rng):
    # Slimy squelch: a wet noise smear riding on a slow, wide wobble.
    dur = 0.34
    voice = blob(dur, glide(150.0, 120.0), 7.0, 2.0)
    wobble = [0.6 + 0.4 * math.sin(TAU * 7.0 * i / RATE) for i in range(count(dur))]
    wet = mul(bandpass(noise(dur, rng), glide(1200.0, 600.0), q=3.0), wobble, swell(dur, 0.02, 0.15))
    return add(voice, gain(wet, 0.6))


def snail_4(rng):
    # Snail earned: a bouncy marimba jingle whose last note wobbles like the
    # snail voices, so the reward sounds like the snail itself.
    run = [(0.0, "C5"), (0.09, "E5"), (0.18, "G5"), (0.27, "E5")]
    layers = [(t, marimba(hz(n), 0.2), 0.8) for t, n in run]
    dur = 0.42
    last = add(mul(tone(dur, hz("C6"), "sine", 8.0, 0.5), perc(dur, 0.002, 0.16)),
               gain(mul(tone(dur, hz("C6") * 4.0), perc(dur, 0.001, 0.02)), 0.3))
    layers.append((0.36, last, 0.9))
    return mix(*layers)


def unlock(rng):
    # New character unlocked: a sparkly rising run into a shimmering chord,
    # brighter and glassier than the finish fanfare. Pairs of slightly
    # detuned bells beat against each other for the shimmer.
    layers = []
    for i, name in enumerate(["C6", "E6", "G6", "C7"]):
        layers.append((i * 0.06, bell(hz(name), 0.25, 0.1), 0.5))
    chord_at = 0.26
    for name in ("C6", "E6", "G6"):
        f = hz(name)
        layers.append((chord_at, bell(f, 1.0, 0.4), 0.35))
        layers.append((chord_at, bell(f * 1.004, 1.0, 0.4), 0.25))
    for i in range(14):
        at = chord_at + rng.uniform(-0.15, 0.75)
        layers.append((at, sparkle(rng, 3000.0, 8000.0), 0.3 * (1.0 - i / 18.0)))
    return mix(*layers)


def flag_ring(rng):
    # A clear little hand-bell "ding" when a progress flag is touched. The
    # partials follow a tuned bell (hum, prime, minor-third tierce, fifth,
    # nominal) with a twin slightly off the prime so the tail shimmers.
    dur = 0.9
    base = hz("E5")
    partials = [(0.5, 0.25, 0.5), (1.0, 0.8, 0.35), (1.003, 0.4, 0.35), (1.2, 0.35, 0.2),
                (1.5, 0.3, 0.18), (2.0, 0.6, 0.15), (3.0, 0.15, 0.06)]
    layers = [gain(mul(tone(dur, base * r), perc(dur, 0.001, d)), level) for r, level, d in partials]
    strike = mul(highpass(noise(0.01, rng), 4000.0), perc(0.01, 0.0002, 0.0015))
    return add(*layers, gain(strike, 0.3))


def beep(rng):
    # Plain 880 Hz test beep for the engine demo scene: nothing clever.
    dur = 0.15
    return mul(tone(dur, 880.0), swell(dur, 0.005, 0.005))


# ---------------------------------------------------------------------------
# The characters' selection sounds: three short calls per character, played
# when the player picks it. Each character has a voice of its own (an
# instrument and a pitch that suit its look: the bird tweets, the frog
# croaks, the robot bleeps) and its three calls are three small gestures
# of that voice: up a fifth, up an arpeggio, down from the octave.
# ---------------------------------------------------------------------------

def _voice(kind, f, dur):
    if kind == "chip":
        return chip(f, dur, "square", 0.07)
    if kind == "chipTri":
        return chip(f, dur, "tri", 0.08)
    if kind == "marimba":
        return marimba(f, dur)
    if kind == "bell":
        return bell(f, dur, 0.12)
    if kind == "soft":
        return soft(f, dur, 0.01, 0.06)
    if kind == "meow":
        return mul(add(tone(dur, glide(f * 0.8, f, 0.5), "tri"), gain(tone(dur, f * 2.0), 0.2)),
                   swell(dur, 0.015, dur * 0.5))
    if kind == "brass":
        return brass(f, dur)
    if kind == "blob":
        return blob(dur, f, 14.0, 1.2)
    if kind == "buzz":
        return mul(lowpass(tone(dur, f, "square", 28.0, 0.5), 2800.0), perc(dur, 0.004, 0.09))
    if kind == "theremin":
        return mul(tone(dur, f, "sine", 9.0, 0.9), swell(dur, 0.02, 0.05))
    if kind == "hoot":
        return mul(add(tone(dur, glide(f * 1.06, f, 0.4)), gain(tone(dur, f * 3.0), 0.08)), swell(dur, 0.03, 0.07))
    raise ValueError("unknown voice %r" % kind)


# Voice and home note of characters 0 to 19, in order.
CHARACTER_VOICES = [
    ("chip", "C6"), ("blob", "G3"), ("meow", "E5"), ("marimba", "C5"), ("buzz", "A4"),
    ("brass", "D4"), ("chip", "C5"), ("theremin", "A4"), ("chipTri", "G5"), ("marimba", "F4"),
    ("bell", "E6"), ("blob", "D4"), ("chipTri", "E6"), ("theremin", "A3"), ("soft", "C7"),
    ("hoot", "D4"), ("theremin", "B5"), ("marimba", "A5"), ("bell", "C6"), ("brass", "G4"),
]

# The three calls: (start seconds, semitones above the home note, length).
CALLS = [
    [(0.0, 0, 0.12), (0.09, 7, 0.17)],
    [(0.0, 0, 0.1), (0.07, 4, 0.1), (0.14, 12, 0.16)],
    [(0.0, 12, 0.1), (0.08, 7, 0.1), (0.16, 0, 0.18)],
]


def character_call(n, r):
    kind, note = CHARACTER_VOICES[n]
    home = hz(note)

    def make(rng):
        return mix(*[(at, _voice(kind, home * 2.0 ** (semis / 12.0), dur), 0.8) for at, semis, dur in CALLS[r]])
    return make


def character_clips():
    """"character<n>_<r>": call r (0 to 2) of character n (0 to 19)."""
    return [("character%d_%d" % (n, r), character_call(n, r)) for n in range(len(CHARACTER_VOICES))
            for r in range(len(CALLS))]


# Clip name (the file is name + ".wav") -> generator. Order is the order they
# are written and listed.
CLIPS = [
    ("touchClick", touch_click),
    ("jumpBirdRed1", jump_bird_red_1),
    ("jumpBirdRed2", jump_bird_red_2),
    ("jumpBirdRed3", jump_bird_red_3),
    ("jump0", jump_0),
    ("jump1", jump_1),
    ("jump2", jump_2),
    ("jump3", jump_3),
    ("diamond", diamond),
    ("buttonClick", button_click),
    ("birdRedDead", bird_red_dead),
    ("dead0", dead_0),
    ("dead1", dead_1),
    ("dead2", dead_2),
    ("gameOverShow", game_over_show),
    ("levelUp", level_up),
    ("finishWin", finish_win),
    ("zoomMap", zoom_map),
    ("helpDialog", help_dialog),
    ("snail0", snail_0),
    ("snail1", snail_1),
    ("snail2", snail_2),
    ("snail3", snail_3),
    ("snail4", snail_4),
    ("unlock", unlock),
    ("flagRing", flag_ring),
    ("beep", beep),
] + character_clips()


# ---------------------------------------------------------------------------
# Finishing and writing.
# ---------------------------------------------------------------------------

def finish(signal, fade_in=0.001, fade_out=0.01):
    """Make a clip ready to ship: strip DC (a thud's tail or filtered noise can
    leave the waveform off-centre, which clicks when the mixer cuts it), fade
    both ends so playback never starts or stops on a step, and scale the peak
    to PEAK_DBFS."""
    # DC blocker: one-pole high-pass at ~10 Hz, far below anything audible here.
    r = math.exp(-TAU * 10.0 / RATE)
    out = []
    prev_x = prev_y = 0.0
    for x in signal:
        prev_y = x - prev_x + r * prev_y
        prev_x = x
        out.append(prev_y)
    n = len(out)
    fi = min(count(fade_in), n // 2)
    fo = min(count(fade_out), n // 2)
    for i in range(fi):
        out[i] *= i / fi
    for i in range(fo):
        out[n - 1 - i] *= i / fo
    peak = max(abs(x) for x in out)
    if peak == 0.0:
        return out
    target = 10.0 ** (PEAK_DBFS / 20.0)
    return [x * target / peak for x in out]


def to_pcm16(signal):
    return [max(-32767, min(32767, int(round(x * 32767.0)))) for x in signal]


def write_wav(path, pcm):
    """Write mono 16-bit PCM, via a temporary file so an interrupted run never
    leaves a truncated clip behind."""
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(pcm), *pcm))
    os.replace(tmp, path)


def render(name, make):
    """Render one clip to 16-bit samples, checking it is usable."""
    # Seeding with the name (a str seed is hashed with SHA-512, independent of
    # PYTHONHASHSEED) keeps every clip's noise fixed and independent.
    rng = random.Random("tapway-sound:" + name)
    fades = {"beep": (0.005, 0.005)}.get(name, (0.001, 0.01))
    pcm = to_pcm16(finish(make(rng), *fades))
    seconds = len(pcm) / RATE
    if seconds > MAX_SECONDS:
        raise ValueError("clip %s: length %.2f s is over the %.1f s limit" % (name, seconds, MAX_SECONDS))
    if not any(pcm):
        raise ValueError("clip %s: rendered silence" % name)
    return pcm


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Synthesise Tapway's sound effects as WAV files.")
    parser.add_argument("--out", default=os.path.join(repo, "assets", "Sounds"),
                        help="output directory (default: assets/Sounds in the repo)")
    args = parser.parse_args(argv)

    os.makedirs(args.out, exist_ok=True)
    total = 0
    for name, make in CLIPS:
        pcm = render(name, make)
        path = os.path.join(args.out, name + ".wav")
        try:
            write_wav(path, pcm)
        except OSError as err:
            raise SystemExit("gen_sounds: cannot write %s: %s" % (path, err))
        size = os.path.getsize(path)
        total += size
        peak = max(abs(s) for s in pcm)
        print("%-13s %5.3f s  peak %6.2f dBFS  %7d bytes" % (name, len(pcm) / RATE, 20.0 * math.log10(peak / 32767.0), size))
    print("%d clips, %d bytes in %s" % (len(CLIPS), total, args.out))


if __name__ == "__main__":
    main(sys.argv[1:])
