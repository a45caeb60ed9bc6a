#!/usr/bin/env python3
"""Prints what failed in a ctest log, short enough to read at the end of a long run.

ctest --output-on-failure prints a failing suite's whole output, thousands of lines for the big
suites, and whoever reads only the end of the run sees none of it. This keeps, per failing suite,
the failed test cases with the lines of their failed assertions, and the first lines of every
sanitizer report and timeout.
"""
import re
import sys

ASSERTION_LINES = 12  # of one failed assertion: its message, expected and actual values
REPORT_LINES = 8  # of one sanitizer report

suite_end = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+\**(Failed|Timeout|Passed|Exception|Not Run)")
closing = re.compile(r"^\d+% tests passed, \d+ tests failed out of")
case_start = re.compile(r"^\[ RUN      \] (\S+)")
case_failed = re.compile(r"^\[  FAILED  \] (\S+) \(")
assertion = re.compile(r"^\S+:\d+: Failure$|^unknown file: Failure$")
sanitizer = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|WARNING: ThreadSanitizer|runtime error:")


def summarize(lines):
    # --output-on-failure prints a suite's output after its result line; the next result line or
    # ctest's closing count ends it.
    out = []
    failed = None  # (name, result) of the failed suite whose output is being read
    block = []

    def flush():
        if failed:
            out.append(f"{failed[0]}: {failed[1]}")
            out.extend(summarize_suite(block))

    for line in lines:
        end = suite_end.match(line)
        if end or closing.match(line):
            flush()
            failed = (end.group(1), end.group(2)) if end and end.group(2) != "Passed" else None
            block = []
        elif failed:
            block.append(line)
    flush()
    return out


def summarize_suite(block):
    out = []
    current = None
    i = 0
    while i < len(block):
        line = block[i]
        start = case_start.match(line)
        if start:
            current = start.group(1)
        elif assertion.match(line) or sanitizer.search(line):
            keep = ASSERTION_LINES if assertion.match(line) else REPORT_LINES
            out.append(f"  in {current or 'the suite outside any test case'}:")
            j = i
            while j < len(block) and j < i + keep:
                if j > i and (block[j].startswith("[") or assertion.match(block[j])):
                    break
                out.append("    " + block[j])
                j += 1
            i = j
            continue
        elif case_failed.match(line):
            out.append("  " + line)
        i += 1
    if not out:
        while block and not block[-1].strip():
            block.pop()
        out.append("  (no failed assertion in its output; its last lines)")
        out.extend("    " + l for l in block[-REPORT_LINES:])
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: summarize_test_failures.py CTEST_LOG")
    with open(sys.argv[1], errors="replace") as f:
        lines = [l.rstrip("\n") for l in f]
    out = summarize(lines)
    if out:
        print("what failed:")
        print("\n".join(out))


if __name__ == "__main__":
    main()
