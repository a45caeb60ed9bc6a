#!/usr/bin/env python3
"""Builds a description from a temporary working folder with relative output paths.

usage: relative_paths.py <DataBuilder> <description>
Prints "relative paths checked" when the Data folder and the account land under the working
folder, where the relative paths name them.
"""
import os
import subprocess
import sys
import tempfile


def main():
    builder, description = (os.path.abspath(p) for p in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as work:
        result = subprocess.run([builder, description, "out/Data", "--account", "out/Account.txt"],
                                cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            print("the build failed (%d): %s" % (result.returncode, result.stderr.strip()))
            return 1
        for name in ("out/Data/mainData", "out/Account.txt"):
            if not os.path.isfile(os.path.join(work, name)):
                print("%s is missing under the working folder" % name)
                return 1
    print("relative paths checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
