#!/usr/bin/env python3
"""Pacing of bot runs from their --report lines (one file per run, the report as its last line).

Usage: scripts/pacing.py REPORT...   prints one table row per run: the first purchase, the median
gap between purchases in the first hour and over three hours, the longest gap in the first three
hours, purchases and upgrades made, and whether something was left to buy at three hours.
"""
import json
import statistics
import sys


def gaps(times, start, end):
    inside = [t for t in times if start <= t <= end]
    points = [start] + inside if not inside or inside[0] > start else inside
    return [b - a for a, b in zip(points, points[1:])]


def row(report):
    times = report.get("purchase_times") or []
    hour1 = [t for t in times if t <= 3600]
    hour3 = [t for t in times if t <= 10800]
    g1 = [b - a for a, b in zip(hour1, hour1[1:])]
    g3 = [b - a for a, b in zip(hour3, hour3[1:])]
    # The longest wait in the first three hours, from the start and up to the three-hour mark.
    edges = [0.0] + hour3 + [min(10800.0, report["game_seconds"])]
    longest = max(b - a for a, b in zip(edges, edges[1:]))
    left = report["buy_points_left"] > 0 or len(times) > len(hour3)
    return {
        "seed": report["seed"],
        "first": times[0] if times else None,
        "median1": statistics.median(g1) if g1 else None,
        "median3": statistics.median(g3) if g3 else None,
        "longest3": longest,
        "purchases3": len(hour3),
        "purchases": len(times),
        "upgrades": report.get("upgrades_bought"),
        "left_at_3h": left,
        "wall": report["wall_seconds"],
    }


def main(paths):
    print("| seed | first purchase s | median gap 1st h s | median gap 3 h s | longest gap 3 h s | purchases by 3 h | purchases 4 h | upgrades | left at 3 h | wall s |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for path in paths:
        with open(path) as f:
            last = [l for l in f.read().splitlines() if l.strip()][-1]
        r = row(json.loads(last))
        fmt = lambda v: "-" if v is None else (f"{v:.1f}" if isinstance(v, float) else str(v))
        print("| " + " | ".join(fmt(r[k]) for k in ["seed", "first", "median1", "median3", "longest3", "purchases3",
                                                     "purchases", "upgrades", "left_at_3h", "wall"]) + " |")


if __name__ == "__main__":
    main(sys.argv[1:])
