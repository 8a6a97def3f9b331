#!/usr/bin/env python3
"""Prints the figures of a scripts/bench.sh run: each one with its floor or
peer, the ratio and the target. Figures are medians over the repetitions;
ratios are taken between results of the same benchmark run.

Reads every *.json in the folder: Google Benchmark's output, or files of the
same shape (a "benchmarks" list of runs with run_name, real_time and
time_unit). A figure whose benchmark stopped with an error is not met.
Lists the benchmarks that no row shows. Exits with 1 when any figure is not
met or a results file cannot be read, else 0."""

import json
import statistics
import sys
from pathlib import Path

# A side of a ratio whose runs lie further apart than this, relative to their
# median, is shown with its lowest and highest run.
WIDE_SPREAD = 0.10
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


class Value:
    """The runs behind one number of the table: their values, or the error
    that stopped the benchmark."""

    def __init__(self, values, error=None, pick="median"):
        self.values = values
        self.error = error
        self.pick = pick

    @property
    def value(self):
        if self.error or not self.values:
            return None
        return max(self.values) if self.pick == "max" else statistics.median(self.values)

    @property
    def spread(self):
        """(max - min) / median of the runs, or None with fewer than two."""
        if len(self.values) < 2:
            return None
        mid = statistics.median(self.values)
        return (max(self.values) - min(self.values)) / mid if mid else None

    @staticmethod
    def worst(values):
        """The highest of several figures, or the first error among them."""
        for v in values:
            if v.error:
                return v
        found = [v.value for v in values if v.value is not None]
        return Value([max(found)] if found else [])


class Results:
    def __init__(self, folder):
        self.runs = {}  # run name -> its runs
        self.errors = {}  # run name -> the error that stopped it
        self.used = set()
        self.unreadable = []  # files a failed run left cut short
        for path in sorted(Path(folder).glob("*.json")):
            try:
                benchmarks = json.loads(path.read_text()).get("benchmarks", [])
            except (OSError, ValueError, AttributeError) as e:
                self.unreadable.append(f"{path.name}: {short(str(e), 60)}")
                continue
            for b in benchmarks:
                name = b.get("run_name", b.get("name"))
                if b.get("error_occurred"):
                    self.errors.setdefault(name, b.get("error_message") or "stopped with an error")
                    continue
                if b.get("run_type") == "aggregate":
                    continue
                scale = TO_MS.get(b.get("time_unit", "ms"), 1.0)
                for key in ("real_time", "cpu_time"):
                    if key in b:
                        b[key] = b[key] * scale
                self.runs.setdefault(name, []).append(b)

    def get(self, name, key="real_time", pick="median"):
        self.used.add(name)
        if name in self.errors:
            return Value([], f"{name}: {self.errors[name]}")
        return Value([r[key] for r in self.runs.get(name, []) if key in r], pick=pick)

    def starting(self, prefix):
        """Every run name that starts with prefix, in order."""
        return sorted(n for n in set(self.runs) | set(self.errors) if n.startswith(prefix))

    def unreported(self):
        return sorted((set(self.runs) | set(self.errors)) - self.used)


def fmt(value, unit=""):
    if value is None:
        return "n/a"
    if unit == "x":
        return f"{value:.2f}x"
    return f"{value:,.1f} {unit}".strip()


def short(message, width=40):
    message = " ".join(message.split())
    return message if len(message) <= width else message[: width - 1] + "…"


class Report:
    def __init__(self):
        self.rows = []
        self.errors = []
        self.spread_shown = False

    def row(self, figure, ours, base, ratio, target, met):
        verdict = "n/a" if met is None else ("yes" if met else "NO")
        self.rows.append((figure, ours, base, ratio, target, verdict))

    def failed(self, value):
        """The Ours column for a figure stopped by an error; the whole message
        goes under the table."""
        self.errors.append(value.error)
        return "error: " + short(value.error.split(": ", 1)[-1])

    def side(self, v, unit):
        text = fmt(v.value, unit)
        if v.value is not None and v.spread is not None and v.spread > WIDE_SPREAD:
            self.spread_shown = True
            text += f" [{min(v.values):,.1f}–{max(v.values):,.1f}]"
        return text

    def ratio(self, figure, ours, base, unit, limit, higher_is_better=False, base_label=""):
        """ours/base, or base/ours when higher_is_better (how many times faster)."""
        target = (">= " if higher_is_better else "<= ") + f"{limit}x"
        for v in (ours, base):
            if v.error:
                self.row(figure, self.failed(v), "", "", target, False)
                return
        if ours.value is None or base.value is None or ours.value == 0:
            self.row(figure, fmt(ours.value, unit), fmt(base.value, unit), "n/a", target, None)
            return
        r = base.value / ours.value if higher_is_better else ours.value / base.value
        met = r >= limit if higher_is_better else r <= limit
        self.row(figure, self.side(ours, unit), base_label + self.side(base, unit), fmt(r, "x"),
                 target, met)

    def limit(self, figure, v, unit, limit, inclusive=False):
        target = ("<= " if inclusive else "< ") + f"{limit} {unit}"
        if v.error:
            self.row(figure, self.failed(v), "", "", target, False)
            return
        value = v.value
        met = None if value is None else (value <= limit if inclusive else value < limit)
        self.row(figure, fmt(value, unit), "", "", target, met)

    def info(self, figure, ours, base=None, unit="ms"):
        """A figure shown without a target; against base when given."""
        for v in (ours, base) if base else (ours,):
            if v.error:
                self.row(figure, self.failed(v), "", "", "(info)", False)
                return
        if ours.value is None:
            return
        if base is None:
            self.row(figure, fmt(ours.value, unit), "", "", "(info)", None)
        elif base.value:
            self.row(figure, fmt(ours.value, unit), fmt(base.value, unit),
                     fmt(ours.value / base.value, "x"), "(info)", None)

    def missed(self):
        return any(r[5] == "NO" for r in self.rows)

    def print(self, results, out=sys.stdout):
        header = ("Figure", "Ours", "Floor / peer", "Ratio", "Target", "Met")
        widths = [max(len(str(r[i])) for r in self.rows + [header]) for i in range(6)]
        for r in [header] + self.rows:
            print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip(), file=out)
        if self.spread_shown:
            print(f"\n[low–high]: the lowest and highest run, where they lie more than "
                  f"{WIDE_SPREAD:.0%} of the median apart.", file=out)
        if self.errors:
            print("\nStopped with an error:", file=out)
            for e in dict.fromkeys(self.errors):  # once each, in order
                print("  " + e, file=out)
        if results.unreadable:
            print("\nResults that could not be read:", file=out)
            for u in results.unreadable:
                print("  " + u, file=out)
        unreported = results.unreported()
        if unreported:
            print("\nRun but in no row of the table:", file=out)
            for name in unreported:
                print("  " + name, file=out)


def build(results):
    R, rep = results, Report()
    ms = "ms"

    load_floor, load_ours = "BM_LoadFloor/0/real_time", "BM_LoadDriver/0/real_time"
    rep.ratio("Load 20,000 files, warm, vs floor", R.get(load_ours), R.get(load_floor), ms, 1.2)
    rep.ratio("Load 20,000 files, warm, vs libgme (times faster)", R.get(load_ours),
              R.get("BM_LoadLibgme/0/real_time"), ms, 3, higher_is_better=True,
              base_label="libgme ")
    # Processor time of all threads, for what the load costs on one core;
    # shown for information, the targets are on the elapsed times.
    rep.info("  processor time of all threads vs floor", R.get(load_ours, "all_cpu_ms"),
             R.get(load_floor, "all_cpu_ms"))
    rep.info("  of the warm load: the folder scan", R.get("BM_PartScan/real_time"))
    rep.info("  of the warm load: the row texts", R.get("BM_PartRowTexts/real_time"))
    rep.ratio("Load 20,000 files, cold, vs floor", R.get("BM_LoadDriver/1/real_time"),
              R.get("BM_LoadFloor/1/real_time"), ms, 0.6)
    rep.ratio("Load 20,000 files, cold, vs libgme (times faster)",
              R.get("BM_LoadDriver/1/real_time"), R.get("BM_LoadLibgme/1/real_time"), ms, 5,
              higher_is_better=True, base_label="libgme ")
    resident = R.get("BM_LoadDriver/1/real_time", "resident_pages", pick="max")
    if resident.error or resident.value is not None:
        if resident.error:
            rep.row("  pages left in the cache after eviction", rep.failed(resident), "", "",
                    "0", False)
        else:
            rep.row("  pages left in the cache after eviction", f"{resident.value:g}", "", "",
                    "0", resident.value == 0)

    # Whole processes, timed by scripts/bench.sh taking turns.
    cli = R.get("ProcessCliList/20000")
    rep.ratio("quenda-cli list 20,000 files, whole process, vs floor program", cli,
              R.get("ProcessFloor/20000"), ms, 1.5, base_label="floor ")
    rep.ratio("quenda-cli list 20,000 files, whole process, vs libgme reader (times faster)", cli, R.get("ProcessLibgme/20000"),
              ms, 2.5, higher_is_better=True, base_label="libgme ")

    for cache, label in [(0, "warm"), (1, "cold")]:
        rep.ratio(f"Check 20,000 files, {label}, vs loading them",
                  R.get(f"BM_CheckList/{cache}/real_time"),
                  R.get(f"BM_CheckLoad/{cache}/real_time"), ms, 2, base_label="load ")
    rep.info("  processor time of all threads vs the load's",
             R.get("BM_CheckList/0/real_time", "all_cpu_ms"),
             R.get("BM_CheckLoad/0/real_time", "all_cpu_ms"))

    for cache, label in [(0, "warm"), (1, "cold")]:
        folder = R.get(f"BM_ArchiveFolder/{cache}/real_time")
        for kind, name, figure in [
                ("7z", "7z", f"List a 30-member 7z archive, {label}, vs the same files in a folder"),
                ("ZIP", "Zip", f"  the same as a ZIP archive, {label}")]:
            ours = R.get(f"BM_Archive{name}/{cache}/real_time")
            floor = R.get(f"BM_Archive{name}Floor/{cache}/real_time")
            rep.ratio(figure, ours, folder, ms, 3, base_label="folder ")
            # What libarchive alone takes to unpack the same archive: no
            # reader through it goes below.
            rep.info(f"  {kind}, {label}, vs libarchive unpacking it (floor)", ours, floor)
            rep.info(f"  that floor vs the folder", floor, folder)

    rep.ratio("Window load 20,000 vs the core's load of the same folder",
              R.get("BM_WindowLoad/20000/real_time"), R.get("BM_CoreLoad/20000/real_time"), ms,
              1.3, base_label="core ")
    rep.limit("Longest time without the event loop, window load",
              R.get("BM_WindowLoad/20000/real_time", "max_gap_ms", pick="max"), ms, 50)
    big = ("BM_BigCheckAll", "BM_BigInvert", "BM_BigDeleteScattered", "BM_BigClear")
    for name, label in zip(big, ("Check all, 50,000 rows", "Invert ticks, 50,000 rows",
                                 "Delete 1,000 scattered rows of 50,000", "Clear 50,000 rows")):
        rep.limit(label, R.get(name + "/real_time"), ms, 100)
    rep.info("Scroll to the end and back, select all, 50,000 rows",
             R.get("BM_BigScrollAndSelectAll/real_time"))
    fills = ("BM_BigUndoFill", "BM_BigRedoFill")
    for name, label in zip(fills, ("Undo a fill of 50,000 rows", "Redo a fill of 50,000 rows")):
        rep.limit(label, R.get(name + "/real_time"), ms, 200)
    rep.limit("Peak memory with 50,000 rows",
              Value.worst([R.get(n + "/real_time", "peak_MiB", pick="max") for n in big]),
              "MiB", 100, inclusive=True)
    rep.limit("  with 100,000 rows (a process of its own)",
              R.get("BM_HugeListPeak/iterations:1/real_time", "peak_MiB", pick="max"), "MiB",
              200, inclusive=True)
    rep.limit("  with a fill of all rows in the history",
              Value.worst([R.get(n + "/real_time", "peak_with_fill_MiB", pick="max")
                           for n in fills]), "MiB", 250)

    side = "BM_RewriteSideBySide/iterations:1/real_time"
    floor_wr = R.get(side, "floor_ms")
    rep.ratio("Write all 5,000 rows vs floor", R.get(side, "write_all_ms"), floor_wr, ms, 2)
    rep.ratio("  one row after another (each file and folder flushed)",
              R.get(side, "row_by_row_ms"), floor_wr, ms, 2)
    rep.ratio("  floor with a folder flush after each rename", R.get(side, "floor_sync_ms"),
              floor_wr, ms, 2)

    rep.limit("Tab-separated export, 50,000 rows", R.get("BM_TabExport/real_time"), ms, 1000)
    rep.limit("Tab-separated import, 50,000 rows", R.get("BM_TabImport/real_time"), ms, 1000)
    rep.limit("SPL export, 50,000 rows", R.get("BM_SplExport/real_time"), ms, 1000)

    rep.limit("Sort 50,000 rows by a header click, with the repaint",
              R.get("BM_BigSortByClick/real_time"), ms, 200)
    sorts = [R.get(n) for n in R.starting("BM_SortRows/")]
    rep.limit("Sort 50,000 rows by a column (the slowest column)", Value.worst(sorts), ms, 200)
    rep.info("  the order alone, by two keys", R.get("BM_SortOrderTwoKeys"))
    finds = [R.get(n) for n in R.starting("BM_FindRows/")]
    if finds:
        rep.info("Find rows among 50,000 (the slowest mode)", Value.worst(finds))

    start = "BM_StartSideBySide/iterations:1/real_time"
    rep.ratio("Start to first paint vs minimal Qt window with a menu", R.get(start, "quenda_ms"),
              R.get(start, "minimal_ms"), ms, 1.3, base_label="minimal ")
    return rep


def main(folder):
    if not Path(folder).is_dir():
        print(f"bench_report.py: no results folder {folder}", file=sys.stderr)
        return 2
    results = Results(folder)
    report = build(results)
    report.print(results)
    return 1 if report.missed() or results.unreadable else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench-results"))
