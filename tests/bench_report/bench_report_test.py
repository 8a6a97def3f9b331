#!/usr/bin/env python3
"""scripts/bench_report.py on results written here: what it prints and its
exit status when figures are met, missed, stopped by an error, noisy or left
out of the table. The numbers are made up; no benchmark is run."""

import copy
import json
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

REPORT = Path(__file__).resolve().parents[2] / "scripts" / "bench_report.py"

# One run of bench.sh in which every figure meets its target: run name ->
# (real time per repetition, or one number for all five; counters). Times in
# ms, except the whole processes, which bench.sh writes in microseconds.
MET = {
    "core": {
        "BM_LoadFloor/0/real_time": (100, {"all_cpu_ms": 80}),
        "BM_LoadDriver/0/real_time": (110, {"all_cpu_ms": 200}),
        "BM_LoadLibgme/0/real_time": (400, {}),
        "BM_PartScan/real_time": (15, {}),
        "BM_PartRowTexts/real_time": (25, {}),
        "BM_LoadFloor/1/real_time": (1000, {}),
        "BM_LoadDriver/1/real_time": (500, {"resident_pages": 0}),
        "BM_LoadLibgme/1/real_time": (3000, {}),
        "BM_CheckLoad/0/real_time": (100, {"all_cpu_ms": 150}),
        "BM_CheckList/0/real_time": (150, {"all_cpu_ms": 250}),
        "BM_CheckLoad/1/real_time": (500, {}),
        "BM_CheckList/1/real_time": (900, {}),
        "BM_ArchiveFolder/0/real_time": (1, {}),
        "BM_Archive7z/0/real_time": (2, {}),
        "BM_ArchiveZip/0/real_time": (2.5, {}),
        "BM_ArchiveFolder/1/real_time": (10, {}),
        "BM_Archive7z/1/real_time": (20, {}),
        "BM_ArchiveZip/1/real_time": (25, {}),
        "BM_RewriteSideBySide/iterations:1/real_time": (
            5000, {"floor_ms": 1000, "write_all_ms": 1100, "row_by_row_ms": 1500,
                   "floor_sync_ms": 1200}),
        "BM_TabExport/real_time": (200, {}),
        "BM_TabImport/real_time": (200, {}),
        "BM_SplExport/real_time": (100, {}),
        "BM_SortRows/column:0/descending:0": (50, {}),
        "BM_SortRows/column:1/descending:1": (60, {}),
        "BM_SortOrderTwoKeys": (40, {}),
        "BM_FindRows/differs:0": (30, {}),
        "BM_FindRows/differs:1": (35, {}),
    },
    "gui": {
        "BM_CoreLoad/20000/real_time": (100, {}),
        "BM_WindowLoad/20000/real_time": (120, {"max_gap_ms": 30}),
        "BM_BigCheckAll/real_time": (10, {"peak_MiB": 90}),
        "BM_BigInvert/real_time": (10, {"peak_MiB": 90}),
        "BM_BigScrollAndSelectAll/real_time": (20, {"peak_MiB": 90}),
        "BM_BigDeleteScattered/real_time": (15, {"peak_MiB": 90}),
        "BM_BigClear/real_time": (14, {"peak_MiB": 90}),
        "BM_BigSortByClick/real_time": (100, {"peak_MiB": 90}),
        "BM_BigUndoFill/real_time": (25, {"peak_MiB": 90, "peak_with_fill_MiB": 95}),
        "BM_BigRedoFill/real_time": (29, {"peak_MiB": 90, "peak_with_fill_MiB": 95}),
        "BM_HugeListPeak/iterations:1/real_time": (800, {"peak_MiB": 150}),
        "BM_StartSideBySide/iterations:1/real_time": (
            4000, {"quenda_ms": 260, "minimal_ms": 220}),
    },
    "processes": {
        "ProcessCliList/20000": (300000, {}),
        "ProcessFloor/20000": (250000, {}),
        "ProcessLibgme/20000": (900000, {}),
    },
}

# Runs within 2% of each other: not a noisy figure.
JITTER = (1.0, 0.99, 1.01, 0.995, 1.005)


def write_results(folder, results):
    for file, runs in results.items():
        unit = "us" if file == "processes" else "ms"
        benchmarks = []
        for name, (times, counters) in runs.items():
            if isinstance(times, str):  # an error message
                benchmarks.append({"name": name, "run_name": name, "run_type": "iteration",
                                   "error_occurred": True, "error_message": times})
                continue
            if not isinstance(times, list):
                times = [times * j for j in JITTER]
            for i, t in enumerate(times):
                benchmarks.append({"name": name, "run_name": name, "run_type": "iteration",
                                   "repetition_index": i, "iterations": 1, "real_time": t,
                                   "cpu_time": t, "time_unit": unit, **counters})
            # Google Benchmark's own aggregates, which the report must not
            # take for a run.
            benchmarks.append({"name": name + "_mean", "run_name": name,
                               "run_type": "aggregate", "aggregate_name": "mean",
                               "real_time": 1e9, "cpu_time": 1e9, "time_unit": unit})
        (Path(folder) / f"{file}.json").write_text(json.dumps({"benchmarks": benchmarks}))


def run_report(results, extra_files=None):
    with tempfile.TemporaryDirectory() as folder:
        write_results(folder, results)
        for name, text in (extra_files or {}).items():
            (Path(folder) / name).write_text(text)
        done = subprocess.run([sys.executable, str(REPORT), folder], capture_output=True,
                              text=True, timeout=60)
    return done.returncode, done.stdout


def table_lines(output):
    """Figure -> its line, for the rows of the table."""
    table = output.split("\n\n")[0].splitlines()[1:]
    return {re.split(r" {2,}", line.strip())[0]: line for line in table}


def verdicts(output):
    """Figure -> its Met column."""
    return {figure: line.split()[-1] for figure, line in table_lines(output).items()}


def changed(file, name, times=None, **counters):
    """A copy of MET with one run replaced: times (a number, a list of
    repetitions or an error message) and counters changed."""
    results = copy.deepcopy(MET)
    old_times, old_counters = results[file].get(name, (100, {}))
    results[file][name] = (old_times if times is None else times, {**old_counters, **counters})
    return results


LOAD_VS_FLOOR = "Load 20,000 files, warm, vs floor"
WINDOW = "Window load 20,000 vs the core's load of the same folder"
CLI_VS_FLOOR = "quenda-cli list 20,000 files, whole process, vs floor program"
CLI_VS_GME = "quenda-cli list 20,000 files, whole process, vs libgme reader (times faster)"
PEAK_100K = "with 100,000 rows (a process of its own)"
PEAK = "Peak memory with 50,000 rows"
START = "Start to first paint vs minimal Qt window with a menu"
SPREAD_NOTE = "[low–high]"
UNREPORTED = "Run but in no row of the table:"

# Every row with a target says yes; rows for information say n/a.
EVERY_TARGET_MET = "every target met"

# label, results, exit status, {figure: Met}, texts shown, texts not shown
CASES = [
    ("every target met", MET, 0, EVERY_TARGET_MET, ["3.00x"],
     ["NO", SPREAD_NOTE, UNREPORTED, "error"]),
    ("a ratio exactly at its target is met",
     changed("core", "BM_LoadDriver/0/real_time", 120), 0, {LOAD_VS_FLOOR: "yes"}, ["1.20x"],
     []),
    ("a ratio over its target", changed("core", "BM_LoadDriver/0/real_time", 125), 1,
     {LOAD_VS_FLOOR: "NO"}, ["1.25x"], []),
    ("a times-faster ratio under its target",
     changed("processes", "ProcessLibgme/20000", 600000), 1,
     {CLI_VS_GME: "NO", CLI_VS_FLOOR: "yes"}, ["2.00x"], []),
    ("peak memory of 100 MiB is met", changed("gui", "BM_BigClear/real_time", peak_MiB=100), 0,
     {PEAK: "yes"}, ["100.0 MiB"], []),
    ("peak memory over 100 MiB", changed("gui", "BM_BigClear/real_time", peak_MiB=101), 1,
     {PEAK: "NO"}, ["101.0 MiB"], []),
    ("peak memory with 100,000 rows over 200 MiB",
     changed("gui", "BM_HugeListPeak/iterations:1/real_time", peak_MiB=201), 1,
     {PEAK_100K: "NO", PEAK: "yes"}, ["201.0 MiB"], []),
    ("the core's load stopped with an error",
     changed("gui", "BM_CoreLoad/20000/real_time", "not every file was loaded"), 1,
     {WINDOW: "NO", LOAD_VS_FLOOR: "yes"},
     ["error: not every file was loaded", "Stopped with an error:",
      "BM_CoreLoad/20000/real_time: not every file was loaded"], []),
    ("a whole process stopped with an error, as bench.sh writes it",
     changed("processes", "ProcessFloor/20000", "read 500 of 20000 files"), 1,
     {CLI_VS_FLOOR: "NO", CLI_VS_GME: "yes"}, ["error: read 500 of 20000 files"], []),
    ("a long error message is cut in the table, whole below it",
     changed("gui", "BM_StartSideBySide/iterations:1/real_time",
             "a start probe failed because the display could not be opened at all"), 1,
     {START: "NO"},
     ["error: a start probe failed because the displa…",
      "a start probe failed because the display could not be opened at all"], []),
    ("a benchmark in no row is listed, and does not fail the run",
     changed("core", "BM_SomethingNew/real_time", 5), 0, {LOAD_VS_FLOOR: "yes"},
     [UNREPORTED, "  BM_SomethingNew/real_time"], ["NO"]),
    ("an errored benchmark in no row is listed too",
     changed("core", "BM_SomethingNew/real_time", "crashed"), 0, {},
     ["  BM_SomethingNew/real_time"], []),
    ("a wide spread of the floor's runs is shown",
     changed("core", "BM_LoadFloor/0/real_time", [90, 100, 100, 100, 115]), 0,
     {LOAD_VS_FLOOR: "yes"}, ["100.0 ms [90.0–115.0]", SPREAD_NOTE], []),
    ("a wide spread of a whole process's runs is shown",
     changed("processes", "ProcessCliList/20000", [280000, 300000, 300000, 340000, 300000]), 0,
     {CLI_VS_FLOOR: "yes"}, ["300.0 ms [280.0–340.0]"], []),
    ("a spread of 10% or less is not shown",
     changed("core", "BM_LoadFloor/0/real_time", [95, 100, 100, 100, 105]), 0, {},
     [], [SPREAD_NOTE, "[95.0"]),
]


class BenchReportTest(unittest.TestCase):
    def test_cases(self):
        for label, results, status, met, shown, not_shown in CASES:
            with self.subTest(label):
                code, output = run_report(results)
                self.assertEqual(code, status, output)
                rows = verdicts(output)
                if met == EVERY_TARGET_MET:
                    met = {f: "n/a" if "(info)" in line else "yes"
                           for f, line in table_lines(output).items()}
                for figure, verdict in met.items():
                    self.assertEqual(rows.get(figure), verdict, f"{figure}\n{output}")
                for text in shown:
                    self.assertIn(text, output)
                for text in not_shown:
                    self.assertNotIn(text, output)

    def test_a_results_file_cut_short_fails_the_run(self):
        code, output = run_report(MET, {"window.json": '{"benchmarks": [{"name": '})
        self.assertEqual(code, 1, output)
        self.assertIn("Results that could not be read:", output)
        self.assertIn("window.json", output)

    def test_a_missing_figure_is_not_a_miss(self):
        # A part of the benchmarks run alone: the others show n/a, not NO.
        code, output = run_report({"core": MET["core"]})
        self.assertEqual(code, 0, output)
        self.assertEqual(verdicts(output)[WINDOW], "n/a")

    def test_no_results_folder(self):
        done = subprocess.run([sys.executable, str(REPORT), "/nonexistent/bench-results"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
