#!/usr/bin/env python3
"""Where a transfer's time goes, by kind of frame: a frame-times file of kanalkit-radio-sim
(--frame-times; window_bench.sh keeps it with KEEP_E2E=1) split into map reads, record reads,
map writes and record writes, each with its frames and the time from it to the next frame.

   bench/frame_kinds.py normal|fast TIMES [TIMES...]

Reads are grouped into runs, one run an operation of the channel memory: in the normal mode
consecutive addresses (a read at the address before it starts a new run), in the fast mode
every pair until a read that asks again for a pair of the run was followed by a new pair. In
the fast mode a read of a pair already read in its run is counted as "again" (the second pass
and the cross-check). A spacing longer than the mode's usual one by more than the slack
(normal 20 ms, fast 10 ms) is a wait: a confirmation's watch or a settle at a run's end; its
excess over the median spacing is summed as "waits". Prints figures; asserts nothing.
"""
import statistics
import sys

MAP_LAST_READ = 0x0529  # a read sent at or below it carries used-map bytes
READ, WRITE = "BB", "BC"


def kinds(mode, path):
    frames = []
    for line in open(path):
        f = line.split()
        frames.append((float(f[1]), int(f[2] + f[3], 16), f[6]))
    gaps = [(b[0] - a[0]) * 1000 for a, b in zip(frames, frames[1:])] + [0.0]
    median = statistics.median(gaps[:-1])
    slack = 20 if mode == "normal" else 10
    rows = {}
    runs = {}
    seen, asked_again, previous = set(), False, None
    for (t, address, op), gap in zip(frames, gaps):
        area = "map" if address <= MAP_LAST_READ else "record"
        if op == WRITE:
            kind = area + " write"
            seen, asked_again = set(), False
        elif op == READ:
            kind = area + " read"
            if mode == "normal":
                new_run = previous is None or previous[2] != READ or address != previous[1] + 1
            else:
                new_run = previous is None or previous[2] != READ or (
                    asked_again and address not in seen)
                if new_run:
                    seen, asked_again = set(), False
                if address in seen:
                    kind += " again"
                    asked_again = True
                seen.add(address)
            if new_run:
                runs[area] = runs.get(area, 0) + 1
        else:
            kind = "other " + op
        row = rows.setdefault(kind, [0, 0.0, 0, 0.0])
        row[0] += 1
        row[1] += gap
        if gap > median + slack:
            row[2] += 1
            row[3] += gap - median
        previous = (t, address, op)
    total = len(frames), (frames[-1][0] - frames[0][0])
    return rows, runs, median, total


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("normal", "fast"):
        sys.exit(__doc__)
    mode = sys.argv[1]
    for path in sys.argv[2:]:
        rows, runs, median, (count, span) = kinds(mode, path)
        print(f"{path}: {count} frames, {span:.1f} s first to last, median spacing {median:.2f} ms")
        print(f"  {'kind':20} {'frames':>7} {'time s':>8} {'ms each':>8} {'waits':>6} {'wait s':>7}")
        for kind in sorted(rows):
            n, time, waits, wait_ms = rows[kind]
            print(f"  {kind:20} {n:7} {time / 1000:8.2f} {time / n:8.2f} {waits:6} {wait_ms / 1000:7.2f}")
        print("  runs: " + ", ".join(f"{area} {n}" for area, n in sorted(runs.items())))


if __name__ == "__main__":
    main()
