#!/usr/bin/env python3
"""Builds one description twice into two folders of different depth and compares every file.

usage: same_bytes.py <DataBuilder> <description> <work folder> [builder arguments...]
Prints "<n> files equal" when every file of both Data folders (and Info) is byte-identical.
"""
import filecmp
import os
import shutil
import subprocess
import sys


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def main():
    builder, description, work = sys.argv[1:4]
    extra = sys.argv[4:]
    shutil.rmtree(work, ignore_errors=True)
    bundles = [os.path.join(work, "first"), os.path.join(work, "second", "deeper")]
    for bundle in bundles:
        os.makedirs(bundle)
        result = subprocess.run([builder, description, os.path.join(bundle, "Data")] + extra,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            print("the build into %s failed: %s" % (bundle, result.stderr.strip()))
            return 1
    first, second = (files_under(bundle) for bundle in bundles)
    if first != second:
        print("the folders hold different files: %s / %s" % (first, second))
        return 1
    differing = [name for name in first
                 if not filecmp.cmp(os.path.join(bundles[0], name), os.path.join(bundles[1], name), shallow=False)]
    if differing:
        print("different bytes in: %s" % ", ".join(differing))
        return 1
    print("%d files equal" % len(first))
    return 0


if __name__ == "__main__":
    sys.exit(main())
