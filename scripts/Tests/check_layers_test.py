#!/usr/bin/env python3
"""Runs the layer check on small trees: a clean one passes, one upward include fails with its file,
line and both layers, and the exemptions, the longest-prefix rule and the table's own faults hold."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layers.py")

TABLE = """# Architecture notes

## Layers
| floor | folders | what |
|---|---|---|
| 1 | `Runtime/Core/` | the bottom |
| 2 | `Runtime/Upper/` | above it |
| 3 | `Runtime/Upper/Top/` | above both |

## Build
"""

CLEAN = {
    "Runtime/Core/Base.h": "#pragma once\n",
    "Runtime/Upper/Thing.h": '#pragma once\n#include "Runtime/Core/Base.h"\n',
    "Runtime/Upper/Top/Leaf.cpp": '#include "Runtime/Upper/Thing.h"\n#include <vector>\n',
}


def run_check(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**files, "Docs/Architecture.md": table}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECK, "--root", root, "--count"], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


class LayerCheckTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, output = run_check(CLEAN)
        self.assertEqual(0, status, output)
        self.assertIn("upward includes: 0", output)

    def test_upward_includes_fail_with_file_line_and_both_layers(self):
        cases = [
            # (extra files, the report expected)
            ({"Runtime/Core/Low.cpp": '#include "Runtime/Core/Base.h"\n\n#include "Runtime/Upper/Thing.h"\n'},
             "Runtime/Core/Low.cpp:3: includes Runtime/Upper/Thing.h, layer 2 (Runtime/Upper/) above its own layer 1 (Runtime/Core/)"),
            # The longest prefix wins: Top/ is above Upper/.
            ({"Runtime/Upper/Mid.h": '#pragma once\n#include "Runtime/Upper/Top/Leaf.h"\n',
              "Runtime/Upper/Top/Leaf.h": "#pragma once\n"},
             "Runtime/Upper/Mid.h:2: includes Runtime/Upper/Top/Leaf.h, layer 3 (Runtime/Upper/Top/) above its own layer 2 (Runtime/Upper/)"),
            # An include relative to the including file counts as well.
            ({"Runtime/Core/Rel.cpp": '#include "../Upper/Thing.h"\n'},
             "Runtime/Core/Rel.cpp:1: includes Runtime/Upper/Thing.h, layer 2"),
            # A new folder without a row is refused.
            ({"Runtime/Unlisted/New.cpp": '#include "Runtime/Core/Base.h"\n'},
             "Runtime/Unlisted/New.cpp: no row of the layer table"),
        ]
        for extra, expected in cases:
            with self.subTest(expected=expected):
                status, output = run_check({**CLEAN, **extra})
                self.assertEqual(1, status, output)
                self.assertIn(expected, output)

    def test_tests_benchmarks_and_test_support_may_include_anything(self):
        for folder in ("Tests", "Benchmarks", "TestSupport"):
            with self.subTest(folder=folder):
                status, output = run_check({**CLEAN, f"Runtime/Core/{folder}/Probe.cpp": '#include "Runtime/Upper/Top/Leaf.cpp"\n'})
                self.assertEqual(0, status, output)

    def test_a_faulty_table_is_refused(self):
        cases = [
            TABLE.replace("| 3 |", "| 1 |"),                          # floors out of order
            TABLE.replace("`Runtime/Upper/Top/`", "`Runtime/Core/`"),  # one prefix on two floors
            "# Architecture notes\n\n## Build\n",                     # no table
        ]
        for table in cases:
            with self.subTest(table=table):
                status, output = run_check(CLEAN, table)
                self.assertEqual(2, status, output)


if __name__ == "__main__":
    unittest.main()
