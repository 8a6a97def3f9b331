#!/usr/bin/env python3
"""Lists the same folders with the Linux and the Windows quenda-cli and
compares them row by row: the project's sample sets (tag texts in Shift-JIS)
and a set of files whose tag bytes are random, so that every kind of invalid
sequence is met, under names beyond ASCII.

usage: windows_compare.py LINUX_CLI WINDOWS_CLI WINE_PREFIX SAMPLE_MAKER WORK_DIR
Exit status 1 when a row differs.
"""
import os
import random
import shutil
import subprocess
import sys

SIGNATURE = b"SNES-SPC700 Sound File Data v0.30"
IMAGE_SIZE = 0x10200


def random_file(rng):
    data = bytearray(rng.randbytes(IMAGE_SIZE))
    data[0:33] = SIGNATURE
    data[0x21:0x23] = b"\x1a\x1a"
    data[0x23] = rng.choice([26, 27, 0])
    # Text fields mostly of high bytes: lead bytes, trail bytes, and the
    # single bytes only some tables map.
    for offset, width in [(0x2E, 32), (0x4E, 32), (0x6E, 16), (0x7E, 32), (0xB1, 32)]:
        field = bytes(rng.choice([rng.randrange(0x80, 0x100), rng.randrange(0x20, 0x80), 0x81,
                                  0x9F, 0xA0, 0xE0, 0xFD, 0xFF])
                      for _ in range(width))
        data[offset:offset + width] = field
    if rng.random() < 0.6:
        # An xid6 chunk of text items with random bytes.
        items = b""
        for item_id in (0x01, 0x02, 0x03, 0x04, 0x07):
            text = bytes(rng.randrange(0x40, 0x100) for _ in range(rng.randrange(1, 40))) + b"\0"
            padded = text + b"\0" * ((4 - len(text) % 4) % 4)
            items += bytes([item_id, 1]) + len(text).to_bytes(2, "little") + padded
        data += b"xid6" + len(items).to_bytes(4, "little") + items
    return bytes(data)


def make_random_set(folder, count=400, seed=932):
    rng = random.Random(seed)
    names = ["曲", "é", "ドラゴン物語", "星の伝説 II", "Ω", "𝄞"]
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        sub = os.path.join(folder, names[i % len(names)])
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, f"{i:03d} {names[(i // 7) % len(names)]}.spc"), "wb") as f:
            f.write(random_file(rng))


def normalise_windows(line):
    # Paths: "Z:" and backslashes (escaped in the list) on Windows.
    fields = line.split("\t")
    for i, field in enumerate(fields):
        if field.startswith("Z:\\\\"):
            fields[i] = field[2:].replace("\\\\", "/")
    return "\t".join(fields)


def main():
    linux_cli, windows_cli, prefix, maker, work_dir = (os.path.abspath(a) for a in sys.argv[1:6])
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    sample = subprocess.run([maker, work_dir, "1500"], check=True, capture_output=True,
                            text=True).stdout.strip()
    random_set = os.path.join(work_dir, "random")
    make_random_set(random_set)
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "wine-run.sh")
    env = dict(os.environ)
    env.pop("QUENDA_CODEPAGE", None)
    differing = 0
    rows = 0
    for folder in (sample, random_set):
        linux = subprocess.run([linux_cli, "list", folder], capture_output=True, env=env)
        windows = subprocess.run(["sh", runner, prefix, windows_cli, "list", folder],
                                 capture_output=True, env=env)
        if linux.returncode != windows.returncode:
            print(f"{folder}: exit status {linux.returncode} (Linux) and {windows.returncode} "
                  f"(Windows)")
            differing += 1
        lin = linux.stdout.decode("utf-8", "surrogateescape").split("\n")
        win = [normalise_windows(l)
               for l in windows.stdout.decode("utf-8", "surrogateescape").split("\n")]
        rows += len(lin) - 1
        if len(lin) != len(win):
            print(f"{folder}: {len(lin) - 1} rows (Linux) and {len(win) - 1} rows (Windows)")
            differing += 1
        for a, b in zip(lin, win):
            if a != b:
                differing += 1
                if differing <= 5:
                    print("Linux:  ", a[:300])
                    print("Windows:", b[:300])
    print(f"{rows} rows listed by both, {differing} differing")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
