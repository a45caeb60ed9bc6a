"""One way for the test scripts to run vorel-player headless over a bundle and judge what it left.

play() runs "-batchmode -virtual-clock -bundlePath <bundle> -frames <n>" with the screen, frame dumps,
device profile and environment asked for, each run in a folder of its own (its defaults and its
pictures), and answers a Run: the exit status, the log lines and their logged texts, the pictures and
the usual failures (a status other than 0, another device kind than the one wanted, a dump not written).
check_golden() compares a picture with its golden or, with --write-golden, writes it there for review.
finish() prints the failures with the tail of a log, or the script's closing line, and answers the
script's exit status.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# The creation line each device prints, by renderer kind.
DEVICE_LINES = {8: "Creating OpenGLES2.0 graphics device", 11: "Creating OpenGL ES 3.0 graphics device"}
WRITE_GOLDEN = "--write-golden"


def logged_text(line):
    """The logged text of a player line: after the process prefix, before the source suffix."""
    if "] " in line:
        line = line.split("] ", 1)[1]
    return line.split(" (Filename:", 1)[0].strip()


def started_device(lines):
    """The kind of the one device whose creation line the log shows, or None."""
    kinds = [kind for kind, text in DEVICE_LINES.items() if any(text in line for line in lines)]
    return kinds[0] if len(kinds) == 1 else None


def level_device(profile):
    """The device kind a run starts: the ES 2.0 one (8) through a profile that refuses ES 3.0, else 11."""
    return 8 if profile else 11


def prefixed(label, message):
    return "%s: %s" % (label, message) if label else message


class Run:
    """What one player run left."""

    def __init__(self, label, status, lines, pictures):
        self.label = label
        self.status = status
        self.lines = lines
        self.texts = [logged_text(line) for line in lines]
        self.pictures = pictures
        self.failures = []

    def fail(self, message):
        self.failures.append(prefixed(self.label, message))

    def picture(self, frame=None):
        """The path of the frame's dump (the only one when no frame is named), None when not written."""
        path = self.pictures[frame] if frame is not None else next(iter(self.pictures.values()))
        return path if os.path.exists(path) else None

    def holding(self, markers):
        """The logged texts that hold any of the markers."""
        return [text for text in self.texts if any(marker in text for marker in markers)]


def player_command(player, bundle, frames, defaults, screen=None, pictures=None, profile=None):
    """The headless player's command line: screen (width, height) or None, pictures {frame: PNG path} to
    dump, profile the "-device" profile or None; defaults is the folder of its stored settings."""
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", str(frames),
               "-defaults", defaults]
    if screen:
        command += ["-screen", "%dx%d" % tuple(screen)]
    for frame, path in (pictures or {}).items():
        command += ["-dump-frame", str(frame), path]
    if profile:
        command += ["-device", profile]
    return command


def play(player, bundle, frames, work, dumps=(), screen=None, profile=None, environment=None, device=None,
         label=None, inputs=None, options=()):
    """Runs the player over the bundle for the frames and dumps each frame of dumps to a PNG.

    screen: (width, height) or None; profile: the "-device" profile or None; environment: variables
    added to this process's; device: the kind that must start (None: not checked); label: the prefix
    of the run's failures; inputs: the text of an "-input" script or None; options: further player
    arguments. The run's folder is made below work.
    """
    folder = tempfile.mkdtemp(prefix="run-", dir=work)
    pictures = {frame: os.path.join(folder, "frame-%d.png" % frame) for frame in dumps}
    command = player_command(player, bundle, frames, os.path.join(folder, "defaults"), screen, pictures, profile)
    if inputs is not None:
        script = os.path.join(folder, "input.txt")
        with open(script, "w") as f:
            f.write(inputs)
        command += ["-input", script]
    command += list(options)
    variables = dict(os.environ, **environment) if environment else None
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace",
                            env=variables)
    run = Run(label, result.returncode, result.stdout.splitlines(), pictures)
    if run.status != 0:
        run.fail("exit status %d" % run.status)
    if device is not None:
        kind = started_device(run.lines)
        if kind != device:
            run.fail("started device kind %s, expected %d" % (kind, device))
    for frame in pictures:
        if not run.picture(frame):
            run.fail("no picture written" if len(pictures) == 1 else "no picture written for frame %d" % frame)
    return run


def take_flag(arguments, name):
    """Whether the flag is among the arguments, taking it out."""
    found = name in arguments
    arguments[:] = [a for a in arguments if a != name]
    return found


def take_option(arguments, name):
    """The value after the option, taking both out; None when the option is not given or has no value."""
    if name not in arguments:
        return None
    at = arguments.index(name)
    value = arguments[at + 1] if at + 1 < len(arguments) else None
    del arguments[at:at + 2]
    return value


def usage_error(usage):
    """Prints the script's usage and ends it with status 2."""
    print(usage)
    raise SystemExit(2)


def exact_arguments(count, usage):
    """The script's count arguments; with another number the usage is printed and the script ends with
    status 2."""
    arguments = sys.argv[1:]
    if len(arguments) != count:
        usage_error(usage)
    return arguments


def with_profile(arguments, count, usage):
    """(the count leading arguments, the device profile after them or None); with too few or too many
    arguments the usage is printed and the script ends with status 2."""
    if len(arguments) not in (count, count + 1):
        usage_error(usage)
    return arguments[:count], (arguments[count] if len(arguments) > count else None)


def play_command_line(usage, frames, device_checked=False):
    """Runs "<vorel-player> <bundle> [<device profile>]" of the command line for the frames (the level's
    device checked when asked) in a folder that is gone afterwards; answers the Run."""
    (player, bundle), profile = with_profile(sys.argv[1:], 2, usage)
    with tempfile.TemporaryDirectory() as work:
        return play(player, bundle, frames, work, profile=profile,
                    device=level_device(profile) if device_checked else None)


def pixel_agreement(picture, other, tolerance):
    """(largest channel difference, share of the pixels within the tolerance in every channel) of two
    pictures, None when their sizes differ."""
    # Pillow only where pictures are compared: the log-only scripts run on a Python without it.
    from PIL import Image
    a = Image.open(picture).convert("RGBA")
    b = Image.open(other).convert("RGBA")
    if a.size != b.size:
        return None
    pa, pb = a.tobytes(), b.tobytes()
    largest, within = 0, 0
    for i in range(0, len(pa), 4):
        worst = max(abs(pa[i + c] - pb[i + c]) for c in range(4))
        largest = max(largest, worst)
        within += worst <= tolerance
    return largest, within / float(a.size[0] * a.size[1])


def check_golden(picture, golden, write, failures, tolerance, share=1.0, label=None):
    """Checks that at least the share of the picture's pixels lie within the tolerance of the golden in
    every channel (all of them by default); with write the picture is copied to the golden's path
    instead, to review before committing."""
    if write:
        shutil.copyfile(picture, golden)
        print("golden written to %s" % golden)
        return
    if not os.path.exists(golden):
        failures.append(prefixed(label, "no golden %s" % golden))
        return
    agreement = pixel_agreement(picture, golden, tolerance)
    if agreement is None:
        failures.append(prefixed(label, "the picture's size differs from %s" % golden))
        return
    largest, within = agreement
    print(prefixed(label, "against %s: largest channel difference %d, %.4f of the pixels within %d"
                   % (golden, largest, within, tolerance)))
    if within < share:
        failures.append(prefixed(label, "differs from %s: %.4f of the pixels within %d, %.4f wanted (largest "
                                        "difference %d)" % (golden, within, tolerance, share, largest)))


def finish(failures, lines, checked, write=False):
    """Prints the failures after the last lines of the log, or the closing line when there are none
    (not when goldens were written); answers the script's exit status."""
    if failures:
        if lines:
            print("\n".join(lines[-30:]))
        for failure in failures:
            print("failed: " + failure)
        return 1
    if not write:
        print(checked)
    return 0
