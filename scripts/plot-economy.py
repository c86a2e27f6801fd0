#!/usr/bin/python3
"""Draws economy timelines (the CSV files of --timeline) into one PNG.

Usage: scripts/plot-economy.py OUT.png TIMELINE.csv [TIMELINE.csv ...]

Top: the money held and everything earned so far over game time, one colour per file, with a
mark at each purchase (a 10 s line in which the purchase count went up). Bottom: the earnings per
minute. Needs Debian's python3-matplotlib.
"""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    if not rows:
        raise SystemExit(f"{path}: no lines")
    return rows


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    out, paths = argv[1], argv[2:]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(11, 8), sharex=True, gridspec_kw={"height_ratios": [3, 2]})
    for n, path in enumerate(paths):
        rows = read(path)
        colour = f"C{n}"
        name = os.path.splitext(os.path.basename(path))[0]
        hours = [float(r["seconds"]) / 3600.0 for r in rows]
        money = [int(r["money"]) for r in rows]
        earned = [int(r["earned"]) for r in rows]
        purchases = [int(r["purchases"]) for r in rows]
        top.plot(hours, money, color=colour, label=f"{name}: money held")
        top.plot(hours, earned, color=colour, linestyle="--", linewidth=1, label=f"{name}: earned so far")
        marks = [i for i in range(1, len(rows)) if purchases[i] > purchases[i - 1]]
        top.plot([hours[i] for i in marks], [money[i] for i in marks], "|", color=colour, markersize=9)
        # Earnings per minute, over a one-minute window (six lines of 10 s).
        rate = [(earned[i] - earned[max(0, i - 6)]) / (6 if i >= 6 else max(i, 1)) * 6 for i in range(len(rows))]
        bottom.plot(hours, rate, color=colour, linewidth=1, label=name)
    top.set_ylabel("dollars")
    top.set_title("Economy over game time (| = a purchase)")
    top.grid(True, alpha=0.3)
    top.legend(fontsize=8, loc="upper left")
    bottom.set_ylabel("earned per minute ($)")
    bottom.set_xlabel("game time (hours)")
    bottom.grid(True, alpha=0.3)
    bottom.legend(fontsize=8, loc="upper left")
    fig.tight_layout()
    fig.savefig(out, dpi=100)


if __name__ == "__main__":
    main(sys.argv)
