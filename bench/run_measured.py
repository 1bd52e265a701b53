#!/usr/bin/env python3
"""Runs a program and writes what the kernel counted for it when it ends.

    run_measured.py RESULT PROGRAM [ARGS...]

RESULT gets one line: user and system CPU seconds, peak resident set in KiB, the moments of
start and end on the monotonic clock (seconds), and the exit code. The program's own figures
come from wait4, so this wrapper's CPU and memory are not in them. SIGTERM and SIGINT are
passed on to the program, so whoever stops the wrapper stops the program.
"""
import os
import signal
import sys
import time


def main():
    result, argv = sys.argv[1], sys.argv[2:]
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda number, _frame: os.kill(pid, number))
    while True:
        try:
            _, status, usage = os.wait4(pid, 0)
            break
        except InterruptedError:
            continue
    end = time.monotonic()
    code = os.waitstatus_to_exitcode(status)
    with open(result + ".tmp", "w") as out:
        out.write(f"{usage.ru_utime:.3f} {usage.ru_stime:.3f} {usage.ru_maxrss} "
                  f"{start:.6f} {end:.6f} {code}\n")
    os.rename(result + ".tmp", result)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
