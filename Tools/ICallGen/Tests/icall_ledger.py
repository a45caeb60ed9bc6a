#!/usr/bin/env python3
"""Checks the internal-call manifests against the ledger (ScriptAPI/ICallLedger.txt).

usage: icall_ledger.py <ledger> <manifest>...

Fails when a manifest name of a class the ledger lists is not in the ledger, when a name of a
complete group is missing from the manifests, when a fast call is not registered raw or lacks its
regular call, or when the ledger itself names a call twice or outside its group's class. Prints,
per group, the names present and listed."""

import sys


def read_ledger(path):
    groups = {}  # class -> (complete, [names])
    order = []
    interim = set()
    fast = []
    problems = []
    section = None
    seen = set()
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if words[0] == "group":
            if len(words) not in (2, 3) or (len(words) == 3 and words[2] != "complete"):
                problems.append(f"{path}:{number}: a group line is 'group <class> [complete]'")
                continue
            section = ("group", words[1])
            if words[1] in groups:
                problems.append(f"{path}:{number}: the group {words[1]} is listed twice")
            groups[words[1]] = (len(words) == 3, [])
            order.append(words[1])
            continue
        if words[0] == "section":
            if len(words) != 2 or words[1] not in ("interim", "fast"):
                problems.append(f"{path}:{number}: a section is 'section interim' or 'section fast'")
                continue
            section = (words[1], None)
            continue
        if section is None or len(words) != 1 or "::" not in line:
            problems.append(f"{path}:{number}: '{line}' is no internal-call name of a group or section")
            continue
        if line in seen:
            problems.append(f"{path}:{number}: {line} is listed twice")
        seen.add(line)
        kind, cls = section
        if kind == "group":
            if line.split("::")[0] != cls:
                problems.append(f"{path}:{number}: {line} is not a call of the group {cls}")
            groups[cls][1].append(line)
        elif kind == "interim":
            interim.add(line)
        else:
            if not line.endswith("_Fast"):
                problems.append(f"{path}:{number}: the fast call {line} does not end in _Fast")
            fast.append(line)
    return groups, order, interim, fast, problems


def read_manifests(paths):
    calls = {}  # name -> registration ("raw" or "regular")
    for path in paths:
        for raw in open(path, encoding="utf-8"):
            fields = raw.rstrip("\n").split("\t")
            if fields and fields[0]:
                calls[fields[0]] = "raw" if len(fields) > 2 and fields[2] == "raw" else "regular"
    return calls


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    groups, order, interim, fast, problems = read_ledger(argv[1])
    calls = read_manifests(argv[2:])
    listed = {name for _, names in groups.values() for name in names}
    fast_set = set(fast)

    for name in sorted(calls):
        cls = name.split("::")[0]
        if cls in groups and name not in listed and name not in interim and name not in fast_set:
            problems.append(f"the manifest's {name} is not in the ledger (misspelt, or not a call of the bindings)")
    for name in fast:
        regular = name[: -len("_Fast")]
        if name in calls and calls[name] != "raw":
            problems.append(f"the fast call {name} is registered regular, not raw")
        if name in calls and regular not in calls:
            problems.append(f"the fast call {name} has no regular call {regular} to fall back to")
        if regular not in listed:
            problems.append(f"the fast call {name} falls back to {regular}, which the ledger does not list")

    complete_groups = 0
    for cls in order:
        complete, names = groups[cls]
        present = [n for n in names if n in calls]
        mark = " complete" if complete else ""
        print(f"{cls}{mark}: {len(present)} of {len(names)} present")
        if complete:
            complete_groups += 1
            for name in names:
                if name not in calls:
                    problems.append(f"{name} of the complete group {cls} is missing from the manifest")
    present_interim = sorted(n for n in interim if n in calls)
    if present_interim:
        print(f"interim calls still present: {len(present_interim)} ({', '.join(present_interim)})")
    total = len(listed)
    print(f"{sum(1 for n in listed if n in calls)} of {total} listed calls present, "
          f"{complete_groups} of {len(order)} groups complete, {len(fast)} fast calls")
    for problem in problems:
        print("ICallLedger: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
