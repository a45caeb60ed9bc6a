#!/usr/bin/env python3
"""Plays the game in a real desktop window under an X server of its own and checks it.

usage: check_window.py <source folder> <build folder>
For each GL ES level (3.0, and 2.0 through the refuse-ES-3.0 profile) the player runs with
-window -virtual-clock -record-input over build/GameRun on an Xvfb that this script starts on a free
display. xdotool finds the window by the product's title and plays it as a person would: "New world"
and "Create" (at their places computed from the menu layout's 854 x 480 reference space), a tile
picked, a drag down to the 45 degree pitch, a click that places the tile and a hold that digs it,
the in-game menu's "Save" in slot 1, then the window closed. Screenshots of the window (imagemagick's
import) show the placed block inside the rectangle the save's pose and ray give (against the window's
own "before" shot), the HUD's four buttons and the window's size. The slot must hold grass at the ray,
and the recorded input replayed headless must give a byte-equal slot. Then a resize to a portrait
size the landscape game refuses (its view letterboxed, the HUD inside it) and back, keys, the HUD's
stick walking the player in a new world, a screen larger than the X screen (the window scaled down),
and the bad inputs: no X server, a record file that cannot be written (each one line and nothing
else), the X server killed mid-run. Every wait is bounded; ends with status 1 at the first failed check, naming it.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_game  # noqa: E402
from check_game import CheckFailed, require, load, changed_pixels, block_rectangle, ICON_BUTTONS, ICON_SIZE, \
    ICON_GAP, close, LEVELS, MENU_BACKGROUND, SCREEN  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

REFERENCE = (854, 480)             # the menus' reference space (GameController.ReferenceWidth/Height)
# The menu layout's box and its buttons in the reference space: the k-th button's centre.
MENU_BUTTON_LEFT, MENU_BUTTON_TOP, MENU_BUTTON_STEP, MENU_BUTTON_SIZE = 237, 80, 60, (380, 30)
BACK_BUTTON_TOP = 370
TILES_PICK = [(427, 70), (127, 150)]   # the tile picker's first tile, then the picker closed
LOOK_DRAG = ((600, 170), (600, 290))   # a drag down that pitches the view to its -45 degree limit
PLACE_AT = (427, 240)
# Presses last display-link ticks (30 a second), counted in the frame-times file the player writes
# line by line, so that a loaded machine's slower frames change nothing.
HOLD_TICKS = 21                    # past the hold's first action at 0.5 s, before a second
TAP_TICKS = 4                      # within the game's tap window (0.05 to 0.35 s)
SETTLE_TICKS = 20                  # a screen's change shown
WAIT = 60.0                        # the longest any one wait lasts


def menu_button(k, size):
    """The window pixel of the k-th menu button's centre: the reference space scaled by one factor
    and centred, as the game's GUI matrix does."""
    x, y = MENU_BUTTON_LEFT + MENU_BUTTON_SIZE[0] / 2, MENU_BUTTON_TOP + MENU_BUTTON_STEP * k + MENU_BUTTON_SIZE[1] / 2
    return reference_to_window((x, y), size)


def back_button(size):
    """The window pixel of the menu's back button (the layout's last row)."""
    return reference_to_window((MENU_BUTTON_LEFT + MENU_BUTTON_SIZE[0] / 2, BACK_BUTTON_TOP + MENU_BUTTON_SIZE[1] / 2), size)


def reference_to_window(point, size):
    w, h = size
    if w / h >= REFERENCE[0] / REFERENCE[1]:
        scale = h / REFERENCE[1]
        offset = ((w - REFERENCE[0] * scale) / 2, 0)
    else:
        scale = w / REFERENCE[0]
        offset = (0, (h - REFERENCE[1] * scale) / 2)
    return (round(offset[0] + point[0] * scale), round(offset[1] + point[1] * scale))


class XServer:
    """An Xvfb of this run on a display number it picks itself (-displayfd)."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        require(number.strip().isdigit(), "Xvfb did not start (it printed %r)" % number)
        self.display = ":" + number.strip().decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class WindowRun:
    """One player in a window: its process, log, window id and the xdotool steps."""

    def __init__(self, game, name, x, home, profile, record, extra=(), present=None, screen="854x480@1"):
        self.game, self.name, self.x = game, name, x
        self.log_path = game.path(name + ".log")
        self.record = record
        env = self.env(home)
        env["DISPLAY"] = x.display
        # The window's present path: the player's own choice (a read-back under Mesa's software
        # rasteriser), or the one named.
        if present:
            env["VOREL_WINDOW_PRESENT"] = present
        args = [game.player, "-window", "-virtual-clock", "-bundlePath", os.path.join(game.build, "GameRun"),
                "-screen", screen, "-record-input", record] + list(extra)
        if profile:
            args += ["-device", os.path.join(game.source, profile)]
        print("%s: %s" % (name, " ".join(os.path.relpath(a, game.source) if os.path.isabs(a) else a for a in args)))
        self.times = game.path(name + "-frames.txt")
        env["VOREL_FRAME_TIMES_FILE"] = self.times
        self.log = open(self.log_path, "w")
        self.started = time.monotonic()
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.window = self.xdo("search", "--sync", "--name", "^Tarnholm$").split()[0]
        print("  the window %s titled \"Tarnholm\" after %.1f s" % (self.window, time.monotonic() - self.started))

    @staticmethod
    def env(home):
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"), TZ="UTC",
                   LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("VOREL_AUDIO_OUTPUT_FILE", None)
        env.pop("VOREL_WINDOW_PRESENT", None)
        return env

    def xdo(self, *args):
        done = subprocess.run(["xdotool"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              env=dict(os.environ, DISPLAY=self.x.display), timeout=WAIT)
        require(done.returncode == 0, "xdotool %s failed: %s" % (" ".join(args), done.stdout.decode().strip()))
        return done.stdout.decode()

    def text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for(self, pattern, what):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            match = re.search(pattern, self.text(), re.M)
            if match:
                return match
            require(self.process.poll() is None, "%s: the player ended (status %s) before %s" %
                    (self.name, self.process.returncode, what))
            time.sleep(0.1)
        raise CheckFailed("%s: no %s within %.0f s (log: %s)" % (self.name, what, WAIT, self.log_path))

    def ticks(self):
        try:
            with open(self.times) as f:
                return sum(1 for _ in f)
        except FileNotFoundError:
            return 0

    def wait_ticks(self, count):
        """Waits until the player has run count more display-link ticks."""
        goal = self.ticks() + count
        deadline = time.monotonic() + WAIT
        while self.ticks() < goal:
            require(self.process.poll() is None, "%s: the player ended (status %s) while waited on" %
                    (self.name, self.process.returncode))
            require(time.monotonic() < deadline, "%s: %d ticks took more than %.0f s" % (self.name, count, WAIT))
            time.sleep(0.005)

    def size(self):
        geometry = self.xdo("getwindowgeometry", self.window)
        match = re.search(r"Geometry: (\d+)x(\d+)", geometry)
        return int(match.group(1)), int(match.group(2))

    def shot(self, name):
        path = self.game.path("%s-%s.png" % (self.name, name))
        done = subprocess.run(["import", "-window", self.window, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              env=dict(os.environ, DISPLAY=self.x.display), timeout=WAIT)
        require(done.returncode == 0, "import -window failed: %s" % done.stdout.decode().strip())
        return load(path)

    def wait_for_picture(self, test, what, name="wait"):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            picture = self.shot(name)
            if test(picture):
                return picture
            time.sleep(0.25)
        raise CheckFailed("%s: the window never showed %s" % (self.name, what))

    def press(self, point, ticks, button=1, settle=SETTLE_TICKS):
        """The button held ticks display-link ticks at the point, then settle ticks to show the effect."""
        self.xdo("mousemove", "--window", self.window, str(point[0]), str(point[1]))
        self.wait_ticks(2)
        self.xdo("mousedown", str(button))
        self.wait_ticks(ticks)
        self.xdo("mouseup", str(button))
        self.wait_ticks(settle)

    def recorded(self):
        try:
            with open(self.record) as f:
                return sum(1 for line in f if line.startswith("@"))
        except FileNotFoundError:
            return 0

    def delivered(self, action):
        """Runs the xdotool action and waits until the player has delivered its event (the record
        grows) and run one tick more: the next action then reaches a later tick, never the same."""
        count = self.recorded()
        action()
        deadline = time.monotonic() + WAIT
        while self.recorded() <= count:
            require(self.process.poll() is None, "%s: the player ended while an event was awaited" % self.name)
            require(time.monotonic() < deadline, "%s: an event was not delivered within %.0f s" % (self.name, WAIT))
            time.sleep(0.005)
        self.wait_ticks(1)

    def drag(self, start, end, steps=12):
        """A drag of one step a tick, as the headless script's (each step its own tick)."""
        self.xdo("mousemove", "--window", self.window, str(start[0]), str(start[1]))
        self.wait_ticks(2)
        self.delivered(lambda: self.xdo("mousedown", "1"))
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.delivered(lambda: self.xdo("mousemove", "--window", self.window, str(x), str(y)))
        self.delivered(lambda: self.xdo("mouseup", "1"))
        self.wait_ticks(SETTLE_TICKS)

    def stop(self):
        """Ends a player a failed check left running."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def end(self, expect_status=0):
        try:
            status = self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise CheckFailed("%s: the player did not end within %.0f s" % (self.name, WAIT))
        self.log.close()
        wall = time.monotonic() - self.started
        text = self.text()
        shown = re.search(r"-> desktop window: (\d+) frames shown \(([^)]*)\)", text)
        counted = re.search(r"-> frames: (\d+), mean frame time: ([\d.]+) ms", text)
        print("  status %d after %.1f s; %s frames shown (%s)%s" %
              (status, wall, shown.group(1) if shown else "no", shown.group(2) if shown else "-",
               ", %s ticks at a mean frame time of %s ms" % counted.groups() if counted else ""))
        if status != expect_status:
            print("\n".join(text.splitlines()[-30:]))
            raise CheckFailed("%s ended with status %d, not %d (log: %s)" % (self.name, status, expect_status, self.log_path))
        errors = [line for line in text.splitlines() if check_game.ERROR_LINE.search(line)]
        require(not errors, "%s logged errors:\n  %s" % (self.name, "\n  ".join(errors[:10])))
        return text


def menu_shown(picture):
    inside = check_game.box_pixels(picture, check_game.MENU_BOX)
    return sum(1 for p in inside if check_game.differs(p, MENU_BACKGROUND, 8)) / len(inside) >= 0.2


def check_hud(picture, atlas):
    for i, centre in enumerate(ICON_BUTTONS):
        want = atlas.getpixel((i * (ICON_SIZE + ICON_GAP) + ICON_SIZE // 2, ICON_SIZE // 2))
        got = picture.getpixel(centre)
        require(close(got, want, 2 + 255 - want[3]), "the window's icon button at %s shows %s, its sprite's centre %s" %
                (centre, got, want))


def check_placed(before, placed, rect):
    left, top, right, bottom = rect
    area = (right - left) * (bottom - top)
    changed = changed_pixels(before, placed, 8)
    outside = [xy for xy in changed if not (left <= xy[0] <= right and top <= xy[1] <= bottom)]
    require(not outside, "placing changed %d window pixels outside the block's rectangle %s, e.g. %s" %
            (len(outside), check_game.fmt(rect), outside[:3]))
    require(len(changed) >= 0.5 * area, "placing changed %d window pixels of the block's %d" % (len(changed), area))
    return len(changed), area


def played(game, level, profile, atlas, present, shown):
    """The game played in the window at one level, by one present path; returns the slot's bytes."""
    home = game.path("window-" + level)
    os.makedirs(home)
    x = XServer()
    run = None
    try:
        record = game.path("window-%s.input" % level)
        run = WindowRun(game, "window-" + level, x, home, profile, record, present=present)
        size = run.size()
        require(size == SCREEN, "the window is %dx%d, the screen's pixels %dx%d" % (size + SCREEN))
        run.wait_for_picture(menu_shown, "the main menu", "menu")
        run.press(menu_button(0, size), TAP_TICKS, settle=30)     # "New world"
        run.press(menu_button(0, size), TAP_TICKS)                # "Create"
        run.wait_for(r"Tarnholm: entered the game", "entry into the game")
        run.wait_ticks(2 * SETTLE_TICKS)
        run.press(ICON_BUTTONS[3], TAP_TICKS)                     # the tiles button
        for point in TILES_PICK:
            run.press(point, TAP_TICKS)
        run.drag(*LOOK_DRAG)
        before = run.shot("before")
        run.press(PLACE_AT, TAP_TICKS)
        placed = run.shot("placed")
        check_hud(placed, atlas)
        run.press(PLACE_AT, HOLD_TICKS)
        run.press(ICON_BUTTONS[0], TAP_TICKS)                     # the in-game menu
        run.press(menu_button(0, size), TAP_TICKS)                # "Save"
        run.press(menu_button(0, size), TAP_TICKS)                # slot 1
        run.wait_for(r"Tarnholm: saved slot 1 \(\d+ bytes\)$", "save in slot 1")
        run.xdo("windowclose", run.window)
        text = run.end()
    finally:
        if run:
            run.stop()
        x.stop()
    require("frames shown (%s)" % shown in text, "the frames did not reach the window by %s" % shown)
    slot = os.path.join(home, "data", "vorel", "Slot0.world")
    facts = check_game.check_slot(game, os.path.join(game.build, "GameRun", "Config"), slot)
    pose = [float(v) for v in facts["pose"]]
    tile = [int(v) for v in facts["hit"][:3]]
    rect = block_rectangle(pose, tile)
    changed, area = check_placed(before, placed, rect)
    print("  the window's shots: %dx%d, the four HUD buttons; placing changed %d pixels of the block's rectangle %s "
          "(%.0f %%), none outside" % (size + (changed, check_game.fmt(rect), 100 * changed / area)))
    # The headless run's golden shows its placed block in the same rectangle.
    golden = load(os.path.join(HERE, "Goldens", "placed-%s.png" % level))
    left, top, right, bottom = (int(v) for v in rect)
    region = (max(0, left), max(0, top), min(SCREEN[0], right), min(SCREEN[1], bottom))
    a, b = golden.crop(region), placed.crop(region)
    near = sum(1 for p, q in zip(a.getdata(), b.getdata()) if close(p, q, 24))
    share = near / max(1, (region[2] - region[0]) * (region[3] - region[1]))
    require(share >= 0.9, "inside the block's rectangle the window's placed shot matches the headless golden in only "
            "%.0f %% of the pixels" % (100 * share))
    print("  inside the rectangle %.0f %% of the pixels as the headless run's placed golden" % (100 * share))
    with open(slot, "rb") as f:
        data = f.read()

    # The recording replayed headless reaches the same slot bytes.
    with open(record) as f:
        lines = [line for line in f if line.startswith("@")]
    require(lines and lines[-1].split()[1] == "terminate", "the recording does not end with the window's close")
    replay_home = game.path("replay-" + level)
    os.makedirs(replay_home)
    frames = int(lines[-1].split()[0][1:]) + 10
    game.run("replay-" + level, os.path.join(game.build, "GameRun"), record, frames, [], replay_home, profile)
    with open(os.path.join(replay_home, "data", "vorel", "Slot0.world"), "rb") as f:
        replayed = f.read()
    require(replayed == data, "the recorded input replayed headless saved a different slot (%d bytes against %d)" %
            (len(replayed), len(data)))
    print("  the recording (%d events) replayed headless saved the same %d slot bytes" % (len(lines), len(data)))
    return data


PORTRAIT = (432, 768)               # fits the X server's 1280 x 800 screen
# The landscape game refuses the portrait orientation: its view keeps the landscape aspect (the
# screen's sides swapped), as wide as the window and centred.
PORTRAIT_VIEW = (432, 432 * 432 // 768)


def view_box(size, view):
    """The window pixels (left, top) where a view of that size shows, centred as the present fits it."""
    w, h = size
    return (w - view[0]) // 2, h - (h - view[1]) // 2 - view[1]


def menu_fills(picture, size, view=None):
    """The menu's background covers the view (its corners and bottom rows too, where a frame of the
    old size would have left nothing); outside a letterboxed view the window is black."""
    view = view or size
    if picture.size != size:
        return False
    left, top = view_box(size, view)
    vw, vh = view
    inside = [(left + x, top + y) for y in (2, vh // 2, vh - 3) for x in range(2, vw - 2, 20)]
    if not all(close(picture.getpixel(p), MENU_BACKGROUND, 8) or menu_pixel(picture, (p[0] - left, p[1] - top), view)
               for p in inside):
        return False
    w, h = size
    bars = [(x, y) for y in range(1, top - 1, 40) for x in range(2, w - 2, 20)] + \
           [(x, y) for y in range(top + vh + 1, h - 1, 40) for x in range(2, w - 2, 20)]
    return all(max(picture.getpixel(p)[:3]) <= 8 for p in bars)


def hud_in_view(picture, atlas, size, view):
    """The HUD's four buttons inside the letterboxed view: each icon's centre where the HUD's
    layout, scaled from the reference height to the view's, puts it."""
    left, top = view_box(size, view)
    scale = view[1] / SCREEN[1]
    for i, (bx, by) in enumerate(ICON_BUTTONS):
        centre = (round(left + view[0] / 2 + (bx - SCREEN[0] / 2) * scale), round(top + view[1] / 2 + (by - SCREEN[1] / 2) * scale))
        want = atlas.getpixel((i * (ICON_SIZE + ICON_GAP) + ICON_SIZE // 2, ICON_SIZE // 2))
        if not (top <= centre[1] < top + view[1]) or not close(picture.getpixel(centre), want, 24 + 255 - want[3]):
            return False
    return True


def resize_to(run, size, orientation, view=None):
    """Resizes the window; the log names the view's size (letterboxed in the screen when the view
    differs); returns the log line."""
    run.xdo("windowsize", run.window, str(size[0]), str(size[1]))
    view = view or size
    line = r"^-> main view %dx%d points at scale 1, orientation %d" % (view + (orientation,))
    if view != size:
        line += r", letterboxed in the screen's %dx%d" % size
    return run.wait_for(line + "$", "main view of %dx%d points at orientation %d" % (view + (orientation,))).group(0)


def resized(game, atlas):
    """A resize to a portrait size the landscape game refuses (the view letterboxed) and back: the
    log follows with the view's size and orientation, the next frames fill the view, nothing
    crashes; then keys, the HUD's stick, and the HUD inside a letterboxed view in the game."""
    home = game.path("resize")
    os.makedirs(home)
    x = XServer()
    run = None
    try:
        run = WindowRun(game, "resize", x, home, None, game.path("resize.input"))
        run.wait_for_picture(lambda p: menu_fills(p, SCREEN), "the main menu")
        # Keys reach the window under the pointer (no window manager gives focus).
        run.xdo("mousemove", "--window", run.window, "10", "470")
        run.xdo("key", "--delay", "80", "a", "Up", "shift+Return", "space")
        for size, orientation, view in ((PORTRAIT, 1, PORTRAIT_VIEW), (SCREEN, 3, SCREEN)):
            found = resize_to(run, size, orientation, view)
            run.wait_for_picture(lambda p, size=size, view=view: menu_fills(p, size, view),
                                 "a %d x %d frame whose %d x %d view the menu fills" % (size + view), "%dx%d" % size)
            print("  resized to %d x %d: \"%s\", the menu fills the %d x %d view%s" %
                  (size + (found,) + view + (", black around it" if view != size else "",)))
        stick_moves(run)
        resize_to(run, PORTRAIT, 1, PORTRAIT_VIEW)
        run.wait_for_picture(lambda p: hud_in_view(p, atlas, PORTRAIT, PORTRAIT_VIEW),
                             "the HUD's four buttons inside the letterboxed view", "hud-portrait")
        print("  in the game, resized to %d x %d: the HUD's four buttons inside the %d x %d view" % (PORTRAIT + PORTRAIT_VIEW))
        resize_to(run, SCREEN, 3)
        run.xdo("windowclose", run.window)
        text = run.end()
    finally:
        if run:
            run.stop()
        x.stop()
    with open(game.path("resize.input")) as f:
        recorded = f.read()
    require(re.search(r"^@\d+ orientation 1\n@\d+ screen main %dx%d@1$" % PORTRAIT, recorded, re.M) and
            re.search(r"^@\d+ orientation 3\n@\d+ screen main 854x480@1$", recorded, re.M),
            "the resizes were not recorded as orientation and screen changes:\n" + recorded)
    require("-> applicationWillTerminate()" in text, "the resized run did not terminate")
    keys = re.findall(r"^@\d+ key (.+)$", recorded, re.M)
    wanted = ["a down", "a up", "up down", "up up", "\"left shift\" down", "return down", "return up",
              "\"left shift\" up", "space down", "space up"]
    # xdotool may release a chord's keys in either order: each key goes down once, then up once.
    ordered = all(keys.index(k + " down") < keys.index(k + " up") for k in ("a", "up", "\"left shift\"", "return", "space")
                  if k + " down" in keys and k + " up" in keys)
    require(sorted(keys) == sorted(wanted) and ordered, "the keys were recorded as %s, not %s" % (keys, wanted))
    print("  the keys a, Up, Shift+Return and space: %d key events by their names" % len(keys))


LARGE = (1600, 900)                 # larger than the X server's 1280 x 800 screen
CLAMPED = (1280, 720)               # scaled by 0.8 to fit it


def clamped(game):
    """A screen larger than the X screen: the window is scaled down keeping the aspect, one line
    says so, the frames fill it, and the menus' buttons take clicks at their scaled places."""
    home = game.path("clamp")
    os.makedirs(home)
    x = XServer()
    run = None
    try:
        run = WindowRun(game, "clamp", x, home, None, game.path("clamp.input"), screen="%dx%d@1" % LARGE)
        size = run.size()
        require(size == CLAMPED, "the %dx%d screen's window is %dx%d, not %dx%d" % (LARGE + size + CLAMPED))
        line = run.wait_for(r"^desktop window: %dx%d pixels do not fit the X screen's 1280x800; the window is scaled down "
                            r"to %dx%d$" % (LARGE + CLAMPED), "the line of the scaled-down window").group(0)
        run.wait_for_picture(lambda p: menu_fills(p, CLAMPED), "the main menu filling the scaled-down window", "menu")
        run.press(menu_button(0, size), TAP_TICKS, settle=30)     # "New world"
        run.press(menu_button(0, size), TAP_TICKS)                # "Create"
        run.wait_for(r"Tarnholm: entered the game", "entry into the game through the scaled-down window")
        run.xdo("windowclose", run.window)
        text = run.end()
    finally:
        if run:
            run.stop()
        x.stop()
    require(len(re.findall(r"scaled down", text)) == 1, "the scaled-down window was reported more than once")
    print("  a %dx%d screen: the window is %dx%d (\"%s\"), the menu fills it and its buttons enter the game" %
          (LARGE + CLAMPED + (line,)))


def stick_moves(run):
    """In a new world the HUD's stick, pushed up, walks the player: the world seen changes while it
    is held, and stays as it is without it."""
    run.press(menu_button(0, SCREEN), TAP_TICKS, settle=30)       # "New world"
    run.press(menu_button(0, SCREEN), TAP_TICKS)                  # "Create"
    run.wait_for(r"Tarnholm: entered the game", "entry into the game")
    run.wait_ticks(3 * SETTLE_TICKS)
    first = run.shot("still1")
    run.wait_ticks(SETTLE_TICKS)
    still = run.shot("still2")
    stick = check_game.STICK
    run.drag(stick, (stick[0], stick[1] - 40), steps=4)
    # Held for a second at the top of its travel, the stick keeps the player walking.
    run.xdo("mousemove", "--window", run.window, str(stick[0]), str(stick[1]))
    run.xdo("mousedown", "1")
    run.xdo("mousemove", "--window", run.window, str(stick[0]), str(stick[1] - 40))
    run.wait_ticks(30)
    run.xdo("mouseup", "1")
    run.wait_ticks(SETTLE_TICKS)
    walked = run.shot("walked")
    # The ground left of the icon buttons, the stick's own box blacked out.
    ground = (0, 250, 700, 480)
    knob = (stick[0] - 60, stick[1] - 60 - 250, stick[0] + 60, stick[1] + 60 - 250)

    def changed(a, b):
        diff = ImageChops.difference(a.crop(ground), b.crop(ground))
        diff.paste((0, 0, 0), knob)
        return sum(1 for p in diff.getdata() if max(p) > 8)

    area = (ground[2] - ground[0]) * (ground[3] - ground[1])
    quiet, moved = changed(first, still), changed(still, walked)
    require(quiet == 0, "the ground changed in %d pixels with nobody at the controls" % quiet)
    require(moved > 0.2 * area, "the stick pushed up changed only %d of the ground's %d pixels" % (moved, area))
    print("  the HUD's stick pushed up walks the player: %.0f %% of the ground's pixels changed (none while "
          "untouched)" % (100.0 * moved / area))


def menu_pixel(picture, point, size):
    """Whether a point lies in the menu's box (scaled into the window), where the box is drawn."""
    left, top = reference_to_window(check_game.MENU_BOX[:2], size)
    right, bottom = reference_to_window((check_game.MENU_BOX[0] + check_game.MENU_BOX[2],
                                         check_game.MENU_BOX[1] + check_game.MENU_BOX[3]), size)
    return left <= point[0] <= right and top <= point[1] <= bottom


def bad_inputs(game):
    """No X server, an unwritable record file, and the X server killed mid-run."""
    bundle = os.path.join(game.build, "GameRun")
    home = game.path("bad")
    os.makedirs(home)
    cases = [("no DISPLAY", None, [], r"^cannot open a window: DISPLAY is not set$"),
             ("no server", ":7391", [], r"^cannot open a window: no X server answers at DISPLAY=:7391$"),
             ("record to a folder", None, ["-record-input", home], r"^cannot record the input: .*: not a regular file$"),
             ("record in a missing folder", None, ["-record-input", os.path.join(home, "missing", "x.input")],
              r"^cannot record the input: .*: No such file or directory$")]
    for name, display, extra, wanted in cases:
        env = WindowRun.env(home)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        done = subprocess.run([game.player, "-window", "-bundlePath", bundle, "-screen", "854x480@1"] + extra,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=WAIT)
        # The refusal is all the player prints: no empty line, no runtime line, no log prefix.
        lines = done.stdout.decode("utf-8", "replace").split("\n")
        require(done.returncode == 2, "%s: status %d, not 2" % (name, done.returncode))
        require(len(lines) == 2 and lines[1] == "" and re.match(wanted, lines[0]),
                "%s: the output is not the one line %s:\n  %s" % (name, wanted, "\n  ".join(lines[:5])))
        print("  %s: status 2, \"%s\" and nothing else" % (name, lines[0]))

    # The server killed while the menu shows: the terminate path runs and the preferences are saved.
    home = game.path("killed")
    os.makedirs(home)
    x = XServer()
    run = WindowRun(game, "killed", x, home, None, game.path("killed.input"))
    try:
        killed(run, x)
    finally:
        run.stop()
        x.stop()
    text = run.text()
    require("desktop window: the X server went away; the run ends" in text, "the lost server was not reported")
    require("-> applicationWillTerminate()" in text, "the lost server did not end the run through its terminate path")
    check_game.check_preferences(home)
    print("  the X server killed mid-run: the run terminated with status 0 and saved the preferences")


def killed(run, x):
    run.wait_for_picture(menu_shown, "the main menu")
    # The view distance changed in the options, which store it when left: only the terminate
    # path writes the preferences out.
    for point in (menu_button(2, SCREEN), menu_button(0, SCREEN), back_button(SCREEN)):
        run.press(point, TAP_TICKS)
    x.process.send_signal(signal.SIGKILL)
    x.process.wait()
    run.end()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print("check_window.py: %s is missing (Debian's xvfb, xdotool and imagemagick)" % tool)
            return 1
    game = check_game.Game(sys.argv[1], sys.argv[2])
    game.out = os.path.join(game.build, "out", "window")
    shutil.rmtree(game.out, ignore_errors=True)
    os.makedirs(game.out)
    started = time.monotonic()
    atlas = Image.open(os.path.join(game.build, "GameContent", "UI", "atlas.png")).convert("RGBA")
    try:
        # ES 3.0 through the window's EGL surface, ES 2.0 by the player's own choice (here, under
        # Mesa's software rasteriser, the read-back).
        paths = {"es3": ("surface", "blit into the window's EGL surface"), "es2": (None, "read back into the window")}
        for level, profile in LEVELS:
            played(game, level, profile, atlas, *paths[level])
        resized(game, atlas)
        clamped(game)
        bad_inputs(game)
    except CheckFailed as failure:
        print("window run failed: %s" % failure)
        return 1
    print("window runs checked in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
