#!/usr/bin/env python3
"""Prints the figures of a scripts/bench.sh run: each one with its floor or
peer, the ratio and the target. Figures are medians over the repetitions;
ratios are taken between results of the same benchmark run."""

import json
import statistics
import sys
from pathlib import Path


def load(folder):
    runs = {}
    for path in Path(folder).glob("*.json"):
        for b in json.loads(path.read_text())["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            runs.setdefault(b["run_name"], []).append(b)
    return runs


def median(runs, name, key="real_time"):
    values = [r[key] for r in runs.get(name, []) if key in r]
    return statistics.median(values) if values else None


def maximum(runs, name, key):
    values = [r[key] for r in runs.get(name, []) if key in r]
    return max(values) if values else None


def fmt(value, unit=""):
    if value is None:
        return "n/a"
    if unit == "x":
        return f"{value:.2f}x"
    return f"{value:,.1f} {unit}".strip()


rows = []


def row(figure, ours, base, ratio, target, met):
    verdict = "n/a" if met is None else ("yes" if met else "NO")
    rows.append((figure, ours, base, ratio, target, verdict))


def ratio_row(figure, ours, base, unit, limit, higher_is_better=False, base_label=""):
    """ours/base, or base/ours when higher_is_better (how many times faster)."""
    if ours is None or base is None or ours == 0:
        row(figure, fmt(ours, unit), fmt(base, unit), "n/a", "", None)
        return
    r = base / ours if higher_is_better else ours / base
    target = (">= " if higher_is_better else "<= ") + f"{limit}x"
    met = r >= limit if higher_is_better else r <= limit
    row(figure, fmt(ours, unit), base_label + fmt(base, unit), fmt(r, "x"), target, met)


def limit_row(figure, value, unit, limit):
    row(figure, fmt(value, unit), "", "", f"< {limit} {unit}",
        None if value is None else value < limit)


def main(folder):
    runs = load(folder)
    ms = "ms"

    floor_w = median(runs, "BM_LoadFloor/0/real_time")
    ours_w = median(runs, "BM_LoadDriver/0/real_time")
    gme_w = median(runs, "BM_LoadLibgme/0/real_time")
    ratio_row("Load 20,000 files, warm, vs floor", ours_w, floor_w, ms, 1.5)
    ratio_row("Load 20,000 files, warm, vs libgme (times faster)", ours_w, gme_w, ms, 2.5,
              higher_is_better=True, base_label="libgme ")
    # Processor time of all threads, for what the load costs on one core;
    # shown for information, the targets are on the elapsed times.
    cpu_floor = median(runs, "BM_LoadFloor/0/real_time", "all_cpu_ms")
    cpu_ours = median(runs, "BM_LoadDriver/0/real_time", "all_cpu_ms")
    if cpu_ours is not None and cpu_floor:
        row("  processor time of all threads vs floor", fmt(cpu_ours, ms), fmt(cpu_floor, ms),
            fmt(cpu_ours / cpu_floor, "x"), "(info)", None)
    floor_c = median(runs, "BM_LoadFloor/1/real_time")
    ours_c = median(runs, "BM_LoadDriver/1/real_time")
    gme_c = median(runs, "BM_LoadLibgme/1/real_time")
    ratio_row("Load 20,000 files, cold, vs floor", ours_c, floor_c, ms, 0.6)
    ratio_row("Load 20,000 files, cold, vs libgme (times faster)", ours_c, gme_c, ms, 5,
              higher_is_better=True, base_label="libgme ")
    resident = maximum(runs, "BM_LoadDriver/1/real_time", "resident_pages")
    if resident is not None:
        row("  pages left in the cache after eviction", f"{resident:.0f}", "", "", "0", resident == 0)

    for cache, label in [(0, "warm"), (1, "cold")]:
        ratio_row(f"Check 20,000 files, {label}, vs loading them",
                  median(runs, f"BM_CheckList/{cache}/real_time"),
                  median(runs, f"BM_CheckLoad/{cache}/real_time"), ms, 2, base_label="load ")
    cpu_check = median(runs, "BM_CheckList/0/real_time", "all_cpu_ms")
    cpu_load = median(runs, "BM_CheckLoad/0/real_time", "all_cpu_ms")
    if cpu_check is not None and cpu_load:
        row("  processor time of all threads vs the load's", fmt(cpu_check, ms), fmt(cpu_load, ms),
            fmt(cpu_check / cpu_load, "x"), "(info)", None)

    for cache, label in [(0, "warm"), (1, "cold")]:
        ratio_row(f"List a 30-member 7z archive, {label}, vs the same files in a folder",
                  median(runs, f"BM_Archive7z/{cache}/real_time"),
                  median(runs, f"BM_ArchiveFolder/{cache}/real_time"), ms, 3,
                  base_label="folder ")
        ratio_row(f"  the same as a ZIP archive, {label}",
                  median(runs, f"BM_ArchiveZip/{cache}/real_time"),
                  median(runs, f"BM_ArchiveFolder/{cache}/real_time"), ms, 3,
                  base_label="folder ")

    ratio_row("Window load 20,000 vs quenda-cli list",
              median(runs, "BM_WindowLoad/20000/real_time"),
              median(runs, "BM_CliList/20000/real_time"), ms, 1.3, base_label="cli ")
    limit_row("Longest time without the event loop, window load",
              maximum(runs, "BM_WindowLoad/20000/real_time", "max_gap_ms"), ms, 50)
    for name, label in [("BM_BigCheckAll", "Check all, 50,000 rows"),
                        ("BM_BigInvert", "Invert ticks, 50,000 rows"),
                        ("BM_BigDeleteScattered", "Delete 1,000 scattered rows of 50,000"),
                        ("BM_BigClear", "Clear 50,000 rows")]:
        limit_row(label, median(runs, name + "/real_time"), ms, 100)
    for name, label in [("BM_BigUndoFill", "Undo a fill of 50,000 rows"),
                        ("BM_BigRedoFill", "Redo a fill of 50,000 rows")]:
        limit_row(label, median(runs, name + "/real_time"), ms, 200)
    peak = [maximum(runs, n + "/real_time", "peak_MiB")
            for n in ("BM_BigCheckAll", "BM_BigInvert", "BM_BigDeleteScattered", "BM_BigClear")]
    peak = [p for p in peak if p is not None]
    limit_row("Peak memory with 50,000 rows", max(peak) if peak else None, "MiB", 250)
    peak = [maximum(runs, n + "/real_time", "peak_with_fill_MiB")
            for n in ("BM_BigUndoFill", "BM_BigRedoFill")]
    peak = [p for p in peak if p is not None]
    limit_row("  with a fill of all rows in the history", max(peak) if peak else None, "MiB", 250)

    side = "BM_RewriteSideBySide/iterations:1/real_time"
    floor_wr = median(runs, side, "floor_ms")
    ratio_row("Write all 5,000 rows vs floor", median(runs, side, "write_all_ms"), floor_wr, ms, 2)
    ratio_row("  one row after another (each file and folder flushed)",
              median(runs, side, "row_by_row_ms"), floor_wr, ms, 2)
    ratio_row("  floor with a folder flush after each rename",
              median(runs, side, "floor_sync_ms"), floor_wr, ms, 2)

    limit_row("Tab-separated export, 50,000 rows", median(runs, "BM_TabExport/real_time"), ms, 1000)
    limit_row("Tab-separated import, 50,000 rows", median(runs, "BM_TabImport/real_time"), ms, 1000)
    limit_row("SPL export, 50,000 rows", median(runs, "BM_SplExport/real_time"), ms, 1000)

    limit_row("Sort 50,000 rows by a header click, with the repaint",
              median(runs, "BM_BigSortByClick/real_time"), ms, 200)
    sorts = [median(runs, n) for n in runs if n.startswith("BM_SortRows/")]
    sorts = [t for t in sorts if t is not None]
    limit_row("Sort 50,000 rows by a column (the slowest column)", max(sorts) if sorts else None,
              ms, 200)
    finds = [median(runs, n) for n in runs if n.startswith("BM_FindRows/")]
    finds = [t for t in finds if t is not None]
    if finds:
        row("Find rows among 50,000 (the slowest mode)", fmt(max(finds), ms), "", "", "(info)",
            None)

    start = "BM_StartSideBySide/iterations:1/real_time"
    ratio_row("Start to first paint vs minimal Qt window with a menu",
              median(runs, start, "quenda_ms"), median(runs, start, "minimal_ms"), ms, 1.5,
              base_label="minimal ")

    widths = [max(len(str(r[i])) for r in rows + [("Figure", "Ours", "Floor / peer", "Ratio",
                                                     "Target", "Met")]) for i in range(6)]
    header = ("Figure", "Ours", "Floor / peer", "Ratio", "Target", "Met")
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench-results")
