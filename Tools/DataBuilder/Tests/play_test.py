#!/usr/bin/env python3
"""Checks the shared player-run module against a stand-in player: the failures every run reports (exit
status, device kind, missing dumps), the command it is given, the golden comparison and its writing,
the command-line helpers and the verdict. Prints "play module checked" when all of that holds."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import play  # noqa: E402

# The stand-in player: logs its arguments and the device lines PLAYER_DEVICES names (8, 11 or both),
# writes a grey picture for every -dump-frame except the frames PLAYER_SKIP names, copies its -input
# script to the log and ends with PLAYER_STATUS.
FAKE_PLAYER = r'''
import os, sys
from PIL import Image
arguments = sys.argv[1:]
print("[player 1] arguments " + " ".join(arguments) + " (Filename: fake.cpp Line: 1)")
print("environment " + os.environ.get("PLAYER_MARK", "-"))
lines = {"8": "Creating OpenGLES2.0 graphics device", "11": "Creating OpenGL ES 3.0 graphics device"}
for kind in os.environ.get("PLAYER_DEVICES", "11").split(","):
    if kind:
        print(lines[kind])
skip = os.environ.get("PLAYER_SKIP", "").split(",")
for at, word in enumerate(arguments):
    if word == "-dump-frame" and arguments[at + 1] not in skip:
        Image.new("RGBA", (4, 3), (90, 90, 90, 255)).save(arguments[at + 2])
    if word == "-input":
        print("input " + open(arguments[at + 1]).read().strip())
sys.exit(int(os.environ.get("PLAYER_STATUS", "0")))
'''


class Stand:
    """A folder holding the stand-in player and the work folder of its runs."""

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.player = os.path.join(self.folder.name, "player")
        with open(self.player, "w") as f:
            f.write("#!%s\n%s" % (sys.executable, FAKE_PLAYER))
        os.chmod(self.player, 0o755)
        return self

    def __exit__(self, *failure):
        self.folder.cleanup()

    def play(self, environment, **options):
        return play.play(self.player, "bundle", 10, self.folder.name, environment=environment, **options)


def picture(path, colour=(90, 90, 90, 255), size=(4, 3), spots=()):
    image = Image.new("RGBA", size, colour)
    for spot, value in spots:
        image.putpixel(spot, value)
    image.save(path)
    return path


class UsualFailures(unittest.TestCase):
    CASES = [
        # (what, player environment, play options, failures wanted)
        ("a clean run", {}, dict(dumps=[3], device=11), []),
        ("a failing status", {"PLAYER_STATUS": "3"}, dict(device=11), ["r: exit status 3"]),
        ("the other device", {"PLAYER_DEVICES": "8"}, dict(device=11), ["r: started device kind 8, expected 11"]),
        ("two devices", {"PLAYER_DEVICES": "8,11"}, dict(device=8), ["r: started device kind None, expected 8"]),
        ("no device", {"PLAYER_DEVICES": ""}, dict(device=11), ["r: started device kind None, expected 11"]),
        ("the device not asked about", {"PLAYER_DEVICES": "8"}, dict(), []),
        ("the only dump missing", {"PLAYER_SKIP": "3"}, dict(dumps=[3]), ["r: no picture written"]),
        ("one of two dumps missing", {"PLAYER_SKIP": "5"}, dict(dumps=[3, 5]), ["r: no picture written for frame 5"]),
        ("all at once", {"PLAYER_STATUS": "1", "PLAYER_DEVICES": "8", "PLAYER_SKIP": "3"}, dict(dumps=[3], device=11),
         ["r: exit status 1", "r: started device kind 8, expected 11", "r: no picture written"]),
    ]

    def test_each_run_reports_what_went_wrong(self):
        with Stand() as stand:
            for what, environment, options, wanted in self.CASES:
                with self.subTest(what):
                    run = stand.play(environment, label="r", **options)
                    self.assertEqual(run.failures, wanted)
                    for frame in options.get("dumps", []):
                        written = str(frame) not in environment.get("PLAYER_SKIP", "").split(",")
                        self.assertEqual(run.picture(frame) is not None, written)

    def test_the_label_prefixes_only_when_given(self):
        with Stand() as stand:
            self.assertEqual(stand.play({"PLAYER_STATUS": "2"}).failures, ["exit status 2"])


class Command(unittest.TestCase):
    def test_the_player_gets_the_options_asked_for(self):
        with Stand() as stand:
            run = stand.play({"PLAYER_MARK": "seen"}, dumps=[3], screen=(320, 240), profile="p.profile",
                             inputs="@10 touch began 1 2 3\n", options=["-gamekit", "g.json"])
            words = run.texts[0].split()
            self.assertEqual(words[0], "arguments")
            given = words[1:]
            for option, value in (("-bundlePath", "bundle"), ("-frames", "10"), ("-screen", "320x240"),
                                  ("-device", "p.profile"), ("-gamekit", "g.json")):
                self.assertEqual(given[given.index(option) + 1], value, option)
            self.assertIn("-batchmode", given)
            self.assertIn("-virtual-clock", given)
            self.assertEqual(given[given.index("-dump-frame") + 1], "3")
            self.assertIn("environment seen", run.texts)
            self.assertIn("input @10 touch began 1 2 3", run.texts)

    def test_no_profile_no_screen_no_input(self):
        with Stand() as stand:
            given = stand.play({}).texts[0].split()[1:]
            for option in ("-device", "-screen", "-input", "-dump-frame"):
                self.assertNotIn(option, given)

    def test_each_run_keeps_its_own_settings_folder(self):
        with Stand() as stand:
            folders = []
            for _ in range(2):
                given = stand.play({}).texts[0].split()[1:]
                folders.append(given[given.index("-defaults") + 1])
            self.assertNotEqual(folders[0], folders[1])


class LoggedText(unittest.TestCase):
    CASES = [
        ("plain", "plain"),
        ("[vorel 12] Start done (Filename: Probe.cs Line: 3)", "Start done"),
        ("  spaced  ", "spaced"),
        ("no suffix (Filename: x)", "no suffix"),
    ]

    def test_prefix_and_source_suffix_go(self):
        for line, text in self.CASES:
            with self.subTest(line):
                self.assertEqual(play.logged_text(line), text)


class Golden(unittest.TestCase):
    CASES = [
        # (what, spots off in the picture, tolerance, share wanted, failure wanted)
        ("equal", [], 2, 1.0, None),
        ("within the tolerance", [((1, 1), (92, 88, 90, 255))], 2, 1.0, None),
        ("one pixel beyond it", [((1, 1), (93, 90, 90, 255))], 2, 1.0, "differs from"),
        ("alpha counts", [((0, 0), (90, 90, 90, 200))], 2, 1.0, "differs from"),
        ("one of twelve beyond, 90% wanted", [((2, 2), (0, 0, 0, 255))], 4, 0.9, None),
        ("two of twelve beyond, 90% wanted", [((2, 2), (0, 0, 0, 255)), ((3, 2), (0, 0, 0, 255))], 4, 0.9,
         "differs from"),
    ]

    def test_the_picture_against_its_golden(self):
        with tempfile.TemporaryDirectory() as folder:
            golden = picture(os.path.join(folder, "golden.png"))
            for what, spots, tolerance, share, wanted in self.CASES:
                with self.subTest(what):
                    shot = picture(os.path.join(folder, "shot.png"), spots=spots)
                    failures = []
                    with contextlib.redirect_stdout(io.StringIO()):
                        play.check_golden(shot, golden, False, failures, tolerance, share, label="f")
                    if wanted is None:
                        self.assertEqual(failures, [])
                    else:
                        self.assertEqual(len(failures), 1)
                        self.assertTrue(failures[0].startswith("f: " + wanted), failures[0])

    def test_a_missing_or_other_sized_golden_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            shot = picture(os.path.join(folder, "shot.png"))
            other = picture(os.path.join(folder, "other.png"), size=(3, 4))
            for golden, wanted in ((os.path.join(folder, "none.png"), "no golden"), (other, "the picture's size")):
                failures = []
                with contextlib.redirect_stdout(io.StringIO()):
                    play.check_golden(shot, golden, False, failures, 2)
                self.assertEqual(len(failures), 1)
                self.assertTrue(failures[0].startswith(wanted), failures[0])

    def test_writing_replaces_the_golden(self):
        with tempfile.TemporaryDirectory() as folder:
            golden = picture(os.path.join(folder, "golden.png"))
            shot = picture(os.path.join(folder, "shot.png"), spots=[((0, 0), (255, 0, 0, 255))])
            failures = []
            with contextlib.redirect_stdout(io.StringIO()):
                play.check_golden(shot, golden, True, failures, 2)
                play.check_golden(shot, golden, False, failures, 0)
            self.assertEqual(failures, [])


class CommandLine(unittest.TestCase):
    def ends_with_usage(self, call):
        out = io.StringIO()
        with contextlib.redirect_stdout(out), self.assertRaises(SystemExit) as ended:
            call()
        self.assertEqual(ended.exception.code, 2)
        self.assertIn("usage text", out.getvalue())

    def test_the_profile_is_optional_and_nothing_more(self):
        self.assertEqual(play.with_profile(["a", "b"], 2, "usage text"), (["a", "b"], None))
        self.assertEqual(play.with_profile(["a", "b", "p"], 2, "usage text"), (["a", "b"], "p"))
        for arguments in (["a"], ["a", "b", "p", "q"]):
            with self.subTest(arguments):
                self.ends_with_usage(lambda: play.with_profile(arguments, 2, "usage text"))

    def test_flags_and_options_are_taken_out(self):
        arguments = ["a", "--write-golden", "--golden", "g.png", "b"]
        self.assertTrue(play.take_flag(arguments, play.WRITE_GOLDEN))
        self.assertEqual(play.take_option(arguments, "--golden"), "g.png")
        self.assertIsNone(play.take_option(arguments, "--screen"))
        self.assertEqual(arguments, ["a", "b"])
        self.assertIsNone(play.take_option(["a", "--golden"], "--golden"))


class Verdict(unittest.TestCase):
    CASES = [
        # (failures, write, status wanted, closing line printed)
        ([], False, 0, True),
        ([], True, 0, False),
        (["exit status 1"], False, 1, False),
        (["exit status 1"], True, 1, False),
    ]

    def test_the_closing_line_only_when_all_holds(self):
        for failures, write, status, closing in self.CASES:
            with self.subTest(failures=failures, write=write):
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    self.assertEqual(play.finish(failures, ["tail line"], "all checked", write), status)
                self.assertEqual("all checked" in out.getvalue(), closing)
                for failure in failures:
                    self.assertIn("failed: " + failure, out.getvalue())
                self.assertEqual("tail line" in out.getvalue(), bool(failures))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    if result.wasSuccessful():
        print("play module checked")
    sys.exit(0 if result.wasSuccessful() else 1)
