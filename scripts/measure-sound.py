#!/usr/bin/env python3
"""Measures the game's sound (a developer's tool; needs numpy: Debian's python3-numpy).

  measure-sound.py clips DIR
      the clips that dump_sounds wrote (float32 mono, 44.1 kHz): loudness, peak, length,
      share of energy below 300 Hz and above 2.7 kHz, the music's longest silence
  measure-sound.py capture CAPTURE.raw MUSIC.raw [BUYPOINT.raw]
      a capture of the game through SDL's disk audio driver (float32 stereo, 44.1 kHz) and the
      music clip: the music is found in the capture and subtracted, which leaves the effects;
      prints loudness of both (LUFS, BS.1770 K-weighting and gating), dropouts, the largest
      sample-to-sample jump at the cuts (where one cue ends another) and, given the tick clip,
      the spacing of the pad ticks.

Loudness: K-weighting applied in the frequency domain (its magnitude response), 400 ms blocks
with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU (integrated loudness).
"""
import sys

import numpy as np

RATE = 44100


def k_weighting(n, rate=RATE):
    """Magnitude response of the BS.1770 K filter (shelf and high-pass) on an rfft grid of n."""
    f = np.fft.rfftfreq(n, 1.0 / rate)
    z = np.exp(-2j * np.pi * f / rate)

    def biquad(b, a):
        return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)

    # Shelf (+4 dB above about 1.7 kHz).
    g, f0, q = 3.999843853973347, 1681.974450955533, 0.7071752369554196
    k = np.tan(np.pi * f0 / rate)
    vh = 10 ** (g / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = biquad([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
                   [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    # High-pass at about 38 Hz.
    f0, q = 38.13547087602444, 0.5003270373238773
    k = np.tan(np.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    hp = biquad([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return np.abs(shelf * hp)


def weighted(x):
    spec = np.fft.rfft(x)
    return np.fft.irfft(spec * k_weighting(len(x)), len(x))


def block_loudness(channels, block=0.4, hop=0.1):
    """Momentary loudness (LUFS) of 400 ms blocks every 100 ms; channels: list of arrays."""
    w = [weighted(c) for c in channels]
    n, b, h = len(w[0]), int(block * RATE), int(hop * RATE)
    if n < b:
        b = n
    sq = sum(np.concatenate([[0.0], np.cumsum(c * c)]) for c in w)
    starts = np.arange(0, n - b + 1, h)
    ms = (sq[starts + b] - sq[starts]) / b
    return -0.691 + 10 * np.log10(np.maximum(ms, 1e-20))


def integrated(channels):
    lk = block_loudness(channels)
    lk = lk[lk > -70]
    if len(lk) == 0:
        return float("-inf")
    mean = lambda v: -0.691 + 10 * np.log10(np.mean(10 ** ((v + 0.691) / 10)))
    gate = mean(lk) - 10
    return mean(lk[lk > gate])


def band_shares(x):
    p = np.abs(np.fft.rfft(x)) ** 2
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    total = p.sum() or 1.0
    return p[f < 300].sum() / total, p[f > 2700].sum() / total


def longest_zero_run(x, from_index=0):
    """Longest run of exact zeros after from_index that sound follows (the silence after the
    game has quit, at the very end, is not a dropout)."""
    z = np.concatenate([[False], x[from_index:] == 0, [False]])
    d = np.diff(z.astype(np.int8))
    starts, ends = np.where(d == 1)[0], np.where(d == -1)[0]
    inner = ends < len(x) - from_index
    return int((ends[inner] - starts[inner]).max()) if inner.any() else 0


def highpass(x, hz=400.0):
    spec = np.fft.rfft(x)
    spec[np.fft.rfftfreq(len(x), 1.0 / RATE) < hz] = 0
    return np.fft.irfft(spec, len(x))


def clips(folder):
    names = ["FoodCollect", "FoodServe", "MoneyCollect", "BuyPoint", "Unlock", "WaiterSpawned", "Music"]
    print(f"{'clip':14} {'s':>6} {'peak dBFS':>9} {'LUFS':>7} {'max 400ms':>9} {'<300Hz':>7} {'>2.7kHz':>8}")
    for name in names:
        x = np.fromfile(f"{folder}/{name}.raw", dtype=np.float32).astype(np.float64)
        peak = 20 * np.log10(np.abs(x).max())
        # A mono clip plays on both output channels.
        loud = integrated([x, x])
        momentary = block_loudness([x, x]).max()
        low, high = band_shares(x)
        print(f"{name:14} {len(x) / RATE:6.2f} {peak:9.1f} {loud:7.1f} {momentary:9.1f} {low:7.0%} {high:8.1%}")
        if name == "Music":
            print(f"  music: longest exact silence {longest_zero_run(x) / RATE * 1000:.1f} ms; "
                  f"through a 400 Hz high-pass (a phone speaker) {integrated([highpass(x)] * 2):.1f} LUFS")


def capture(path, music_path, tick_path=None):
    raw = np.fromfile(path, dtype=np.float32).astype(np.float64)
    left, right = raw[0::2], raw[1::2]
    music = np.fromfile(music_path, dtype=np.float32).astype(np.float64)
    sounding = np.nonzero(left)[0]
    if len(sounding) == 0:
        print("capture: silent")
        return
    first = int(sounding[0])
    # The music starts first: find its first sample in the capture (the clip fades in from 0).
    best, start = None, first
    probe = music[:RATE]
    for cand in range(max(0, first - 64), first + 64):
        seg = left[cand:cand + RATE]
        if len(seg) < RATE:
            break
        err = np.sum((seg - probe) ** 2)
        if best is None or err < best:
            best, start = err, cand
    n = len(left) - start
    idx = np.arange(n) % len(music)
    m = np.zeros(len(left))
    m[start:] = music[idx]
    effects = left - m  # the effects, and the music's share lowered by the unlock's duck
    print(f"capture: {len(left) / RATE:.1f} s; music found at {start / RATE:.3f} s "
          f"(residual in the first second {10 * np.log10(max(best, 1e-30) / RATE):.1f} dB)")
    body = slice(start, len(left))
    print(f"  music:   {integrated([m[body], m[body]]):6.1f} LUFS integrated")
    fx = effects[body]
    print(f"  effects: {integrated([fx, fx]):6.1f} LUFS integrated (gated: while they sound); "
          f"loudest 400 ms {block_loudness([fx, fx]).max():.1f} LUFS")
    print(f"  mix:     {integrated([left[body], right[body]]):6.1f} LUFS integrated")
    print(f"  dropouts: longest exact silence after the first sound {longest_zero_run(left, first) / RATE * 1000:.2f} ms")
    # Cues: onsets in the effects, where their envelope rises from near nothing.
    env = np.abs(fx)
    win = 88  # 2 ms
    smooth = np.convolve(env, np.ones(win) / win, mode="same")
    active = smooth > 10 ** (-50 / 20)
    onsets = np.where(np.diff(active.astype(np.int8)) == 1)[0]
    # Cuts: where a sounding cue is replaced by a new one (the one-channel rule): an onset less
    # than 0.5 s after the previous one. The cut-off sound's level just before the cut is what a
    # hard cut would jump by in one sample; the mixer's fade takes it down over FADE samples, so
    # the largest sample-to-sample step the cut itself adds is that level / FADE.
    fade = 0.005 * RATE
    starts = [-RATE]
    levels = []
    for o in onsets:
        if o - starts[-1] < int(0.5 * RATE) and o > 44:
            levels.append(np.abs(fx[o - 44:o - 1]).max())
        starts.append(o)
    levels = np.array(levels) if levels else np.array([0.0])
    db = lambda v: 20 * np.log10(max(v, 1e-12))
    print(f"  cue onsets {len(onsets)}, of them cuts {len(levels)}: level of the cut-off sound (a hard "
          f"cut's jump) median {db(np.median(levels)):.1f}, worst {db(levels.max()):.1f} dBFS; "
          f"largest step of the 5 ms fade {db(levels.max() / fade):.1f} dBFS")
    # Each cue as heard: the effects' loudness over the 400 ms from its onset.
    b = int(0.4 * RATE)
    heard = [integrated([fx[o:o + b]] * 2) for o in onsets if o + b <= len(fx)]
    heard = np.array([h for h in heard if np.isfinite(h) and h > -40])  # a cue, not a tail's flicker
    if len(heard):
        print(f"  each cue, 400 ms from its onset: median {np.median(heard):.1f} LUFS, p10 "
              f"{np.percentile(heard, 10):.1f}, p90 {np.percentile(heard, 90):.1f}, loudest {heard.max():.1f}")
    if tick_path:
        ticks(fx, np.fromfile(tick_path, dtype=np.float32).astype(np.float64))


def ticks(fx, tick):
    """Pad ticks found in the effects by their shape (matched filter with the tick clip), and the
    spacing of the ticks of each spend run (gaps under 0.3 s)."""
    n = len(fx)
    corr = np.fft.irfft(np.fft.rfft(fx) * np.fft.rfft(tick[::-1], n), n)
    energy = np.sum(tick * tick)
    # A match is the best one within 20 ms either way (the correlation rings at the tick's pitch).
    cand = np.where(corr > 0.6 * energy)[0]
    at, w = [], int(0.02 * RATE)
    for i in cand:
        lo, hi = max(0, i - w), min(n, i + w + 1)
        if corr[i] == corr[lo:hi].max() and (not at or i - at[-1] > w):
            at.append(i)
    at = np.array(at) - len(tick) + 1
    gaps = np.diff(at) / RATE * 1000
    run = gaps[gaps < 300]
    if len(run) == 0:
        print("  ticks: none found")
        return
    values, counts = np.unique(np.round(run, 1), return_counts=True)
    common = ", ".join(f"{v:.1f} ms x{c}" for v, c in sorted(zip(values, counts), key=lambda p: -p[1])[:6])
    runs = np.split(at, np.where(np.diff(at) >= int(0.3 * RATE))[0] + 1)
    longest = max(runs, key=len)
    print(f"  longest spend run: {len(longest)} ticks from {longest[0] / RATE:.2f} s to {longest[-1] / RATE:.2f} s")
    print(f"  ticks: {len(at)} found, {len(run)} gaps within spend runs: median {np.median(run):.2f} ms, "
          f"p5 {np.percentile(run, 5):.2f}, p95 {np.percentile(run, 95):.2f}, min {run.min():.2f}, "
          f"max {run.max():.2f} ms; most common {common}")


def main(argv):
    if len(argv) == 3 and argv[1] == "clips":
        clips(argv[2])
    elif len(argv) in (4, 5) and argv[1] == "capture":
        capture(argv[2], argv[3], argv[4] if len(argv) == 5 else None)
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
