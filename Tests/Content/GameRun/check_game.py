#!/usr/bin/env python3
"""Plays the game headless end to end and checks what it showed, saved and sounded.

usage: check_game.py <source folder> <build folder>
Plays newgame.input (a new flat world, a tile picked, placed and dug, the world saved, the options
left so the settings are stored, quit) and restart.input (the save loaded) over build/GameRun at
OpenGL ES 3.0 and at ES 2.0, with saves, preferences and the sound file under build/out/game/.
Every frame dump is compared with its golden in Goldens/ (within 2 per channel; a difference image
is written beside the frame); the checks that need no golden, the slot file (read with the voxel
library through GameRunSlotCheck.exe), the preferences and the sound file follow. Then the shipped
configuration over build/ (random generation), ten new shipped worlds' first frames, a 3,100-tick
run at both devices, and the bad inputs. VOREL_WRITE_GOLDENS=1 writes a golden that is missing. Ends with status 1 at the first failed check, naming it.
"""
import array
import gzip
import math
import os
import re
import shutil
import subprocess
import sys
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "Tools", "DataBuilder", "Tests"))
from compare_png import largest_difference  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

SCREEN = (854, 480)
BLOCK = 1024                       # the audio kit's mixing block
RATE = 48000
TICKS_PER_SECOND = 30              # the headless virtual clock
TICK_FRAMES = RATE // TICKS_PER_SECOND  # the sound of one tick: the file writer mixes each frame's own time
MENU_BACKGROUND = (48, 76, 120)    # the menu sprite's and the menu camera's colour
MENU_BOX = (227, 40, 400, 400)
MENU_BUTTONS = [(237, 80 + 60 * k, 380, 30) for k in range(4)] + [(237, 370, 380, 30)]
# The progress screen: the bar, the status box and the hint's two lines (left, top, width, height).
PROGRESS_PARTS = [(40, 220, 774, 40), (227, 270, 400, 30), (327, 180, 400, 50)]
ICON_BUTTONS = [(762, 60), (762, 140), (762, 220), (762, 300)]  # menu, lift, fly, tiles
ICON_SIZE, ICON_GAP = 76, 4        # the UI atlas's icons side by side from its top left
STICK = (202, 345)
# The tile in the player's hand (bottom right): the selection belongs to the view, not to the save,
# so a loaded world shows an empty hand.
HAND_AREA = (500, 320, 854, 480)
# The on-screen log's first two lines (left, top, right, bottom).
LOG_AREA = (0, 0, 854, 44)
EYE_HEIGHT = 1.25
FIELD_OF_VIEW = 60.0
HOLD_TICK = 480                    # the dig hold's press in newgame.input
QUIT_TICK = 686                    # the release of its "quit"
FIRST_ACTION = 0.5                 # seconds a touch is held before its first tile action
ROLL_OFF_GAIN_DB = 20 * math.log10(0.8)  # the sound at the feet, the listener 1.25 above

NEWGAME_DUMPS = [("menu", 90), ("progress", 140), ("progress2", 141), ("game", 300), ("before", 420),
                 ("placed", 470), ("dug", 540)]
RESTART_DUMPS = [("menu2", 90), ("slots", 120), ("loaded", 300)]
GOLDEN_NAMES = ("menu", "progress", "game", "placed", "dug", "slots", "loaded")
LEVELS = [("es3", None), ("es2", os.path.join("Tools", "DataBuilder", "Tests", "Profiles", "refuse-gles3.profile"))]
SLOT_TIME = 1577880000             # 2020-01-01 12:00:00 UTC
ERROR_LINE = re.compile(r"Exception|\(Error: \d+|^Error\b|^ERROR\b|is missing!|^Failed\b")


class CheckFailed(Exception):
    pass


def require(condition, message):
    if not condition:
        raise CheckFailed(message)


class Game:
    def __init__(self, source, build):
        self.source, self.build = os.path.abspath(source), os.path.abspath(build)
        self.player = os.path.join(self.build, "bin", "vorel-player")
        self.out = os.path.join(self.build, "out", "game")
        self.mono = shutil.which("mono") or "mono"
        self.slot_check = os.path.join(self.build, "Managed", "GameRunSlotCheck.exe")
        self.timings = []

    def path(self, *parts):
        return os.path.join(self.out, *parts)

    def run(self, name, bundle, script, frames, dumps, home, profile, wav=None, expect_status=0, times=None):
        """One player run: prints its command, device, status, wall time and mean frame time; returns
        (log lines, frames run)."""
        # The shader binary cache too: a cache written by another build can be refused by the
        # driver, and the game's log overlay would show the lines in the frames.
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"), TZ="UTC",
                   LIBGL_ALWAYS_SOFTWARE="1")
        wav = wav or self.path(name + ".wav")
        env["VOREL_AUDIO_OUTPUT_FILE"] = wav
        times = times or self.path(name + "-frames.txt")
        env["VOREL_FRAME_TIMES_FILE"] = times
        args = [self.player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "854x480@1",
                "-frames", str(frames)]
        if script:
            args += ["-input", script]
        for dump, tick in dumps:
            args += ["-dump-frame", str(tick), self.path(dump + ".png")]
        if profile:
            args += ["-device", os.path.join(self.source, profile)]
        print("%s: %s" % (name, " ".join(os.path.relpath(a, self.source) if os.path.isabs(a) else a for a in args)))
        started = time.monotonic()
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        wall = time.monotonic() - started
        text = done.stdout.decode("utf-8", "replace")
        with open(self.path(name + ".log"), "w") as log:
            log.write(text)
        lines = text.splitlines()
        device = [line for line in lines if re.search(r"Creating OpenGL ?ES ?[23]\.0 graphics device", line)]
        # The player's own last line: "-> frames: <n>, mean frame time: <t> ms".
        counted = [re.search(r"-> frames: (\d+), mean frame time: ([\d.]+) ms", line) for line in lines]
        counted = [m for m in counted if m]
        ran, mean = (int(counted[-1].group(1)), float(counted[-1].group(2))) if counted else (0, 0.0)
        if not counted and os.path.exists(times):
            # A run the game quit prints no count: its frame times tell the same.
            spent = read_times(times)
            ran, mean = len(spent), sum(spent) / max(len(spent), 1)
        print("  device: %s; status %d; %d frames, wall time %.2f s, mean frame time %.2f ms" %
              (device[0].split("] ")[-1] if device else "none started", done.returncode, ran, wall, mean))
        self.timings.append((name, wall, ran, mean))
        if done.returncode != expect_status:
            print("\n".join(lines[-30:]))
            raise CheckFailed("%s ended with status %d (log: %s)" % (name, done.returncode, self.path(name + ".log")))
        errors = [line for line in lines if ERROR_LINE.search(line)]
        require(not errors, "%s logged errors:\n  %s" % (name, "\n  ".join(errors[:10])))
        return lines, ran

    # --- frames -----------------------------------------------------------------------------------
    def golden(self, name, level):
        frame = self.path("%s-%s.png" % (name, level))
        golden = os.path.join(HERE, "Goldens", "%s-%s.png" % (name, level))
        if not os.path.exists(golden):
            require(os.environ.get("VOREL_WRITE_GOLDENS") == "1",
                    "no golden %s (VOREL_WRITE_GOLDENS=1 writes it from %s)" % (golden, frame))
            os.makedirs(os.path.dirname(golden), exist_ok=True)
            shutil.copy(frame, golden)
            print("  wrote the golden %s" % golden)
        picture, reference = load(frame), load(golden)
        require(picture.size == reference.size, "%s is %s, its golden %s" % (frame, picture.size, reference.size))
        difference = largest_difference(reference, picture)
        print("  %s: largest channel difference %d from %s" % (os.path.basename(frame), difference,
                                                                 os.path.relpath(golden, self.source)))
        if difference > 2:
            diff = frame[:-4] + "-diff.png"
            ImageChops.difference(reference, picture).point(lambda v: min(255, v * 8)).save(diff)
            raise CheckFailed("%s differs from its golden by %d (the difference: %s)" % (frame, difference, diff))

    # --- slots ------------------------------------------------------------------------------------
    def read_slot(self, config, slot):
        done = subprocess.run([self.mono, "--debug", self.slot_check, config, slot], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        text = done.stdout.decode("utf-8", "replace")
        require(done.returncode == 0, "the library does not read %s: %s" % (slot, text.strip()))
        facts = {}
        for line in text.splitlines():
            word, _, rest = line.partition(" ")
            facts[word] = rest.split()
        return facts


def load(path):
    return Image.open(path).convert("RGB")


def wav_frames(path):
    with wave.open(path, "rb") as sound:
        return sound.getnframes()


def box_pixels(image, rect):
    left, top, width, height = rect
    return list(image.crop((left, top, left + width, top + height)).getdata())


def close(a, b, tolerance):
    return all(abs(a[c] - b[c]) <= tolerance for c in range(3))


def differs(a, b, tolerance):
    return any(abs(a[c] - b[c]) > tolerance for c in range(3))


def is_sky(p, sky):
    # The sky's gradient down to the horizon stays within 30 % of its top's brightest channel.
    return close(p, sky, max(8, 0.3 * max(sky)))


# --- the checks that need no golden ----------------------------------------------------------------
def check_menu(menu):
    inside = box_pixels(menu, MENU_BOX)
    drawn = sum(1 for p in inside if differs(p, MENU_BACKGROUND, 8)) / len(inside)
    require(drawn >= 0.2, "the main menu's box differs from the background in only %.0f %% of its pixels" % (100 * drawn))
    for rect in MENU_BUTTONS:
        text = sum(1 for p in box_pixels(menu, rect) if min(p) > 180)
        require(text >= 20, "the menu button at %s holds no text (%d light pixels)" % (rect, text))
    print("  menu: %.0f %% of the box drawn, text on every button" % (100 * drawn))


def stray_share(picture, background):
    """The share of the pixels beside the progress screen's bar, status and hint that are not the
    menu background (every second column)."""
    stray = total = 0
    for y in range(SCREEN[1]):
        for x in range(0, SCREEN[0], 2):
            if any(l <= x < l + w and t <= y < t + h for l, t, w, h in PROGRESS_PARTS):
                continue
            total += 1
            stray += differs(picture.getpixel((x, y)), background, 2)
    return stray / total


def check_progress(first, second, background):
    # Only the bar, the status box and the hint are drawn over the menu background.
    stray = stray_share(first, background)
    require(stray == 0, "the progress screen shows %.1f %% of its pixels beside its bar, status and hint" %
            (100 * stray))
    bar = PROGRESS_PARTS[0]

    def filled(picture):
        # The bar's thumb is lighter than its trough: its columns along the bar's middle row.
        return sum(1 for x in range(bar[0], bar[0] + bar[2]) if sum(picture.getpixel((x, bar[1] + 5))) > 3 * 70)

    a, b = filled(first), filled(second)
    # The second frame either shows the bar grown or the game (the generation ended): then most of
    # the screen is no longer the menu background.
    entered = stray_share(second, background) > 0.5
    require(b > a or entered, "the progress bar does not grow: %d then %d columns" % (a, b))
    require(entered or stray_share(second, background) == 0, "the second progress frame shows stray pixels")
    print("  progress: the bar's thumb %d then %d of %d columns%s" % (a, b, bar[2], ", then the game" if entered else ""))


def without_liquid_overlay(game, liquid):
    """The frame with the HUD's liquid overlay taken off when the camera starts in a liquid (the
    stick's white knob then shows the overlay's colour over white), else the frame itself."""
    alpha = liquid[3] / 255.0
    over_white = tuple(round(255 * (1 - alpha) + liquid[c] * alpha) for c in range(3))
    if not close(game.getpixel(STICK), over_white, 2):
        return game, False
    lut = []
    for c in range(3):
        lut += [max(0, min(255, round((v - liquid[c] * alpha) / (1 - alpha)))) for v in range(256)]
    return game.point(lut), True


def ground_share(game):
    """(the share of the frame's pixels that are not sky, the sky's colour). The view is level at
    the start: the sky, day or night, is the brightest of the top row left of the icon buttons; a
    top row that dark is terrain, and then no sky is seen at all."""
    pixels = list(game.getdata())
    sky = max((game.getpixel((x, 0)) for x in range(0, 700)), key=sum)
    seen = sum(sky) >= 3 * 20
    return (sum(1 for p in pixels if not is_sky(p, sky)) / len(pixels) if seen else 1.0), sky


def mean_brightness(picture):
    """The mean brightness as in HSB (each pixel's largest channel), 0-255. The faces of the world are
    shaded to 0.36-0.6 of full light, so a sunlit hillside of dirt sides has a low channel mean while
    its brightness stays near that of the sky; a night start (the day level at 20 %) is about 22."""
    pixels = list(picture.getdata())
    return sum(max(p[:3]) for p in pixels) / float(len(pixels))


def check_game_frame(game, atlas, liquid, least_ground=0.3):
    game, in_liquid = without_liquid_overlay(game, liquid)
    if in_liquid:
        print("  game: the camera starts in a liquid; the overlay is taken off the frame")
    not_sky, sky = ground_share(game)
    require(not_sky > least_ground, "the game frame is %.0f %% not sky (the sky %s)" % (100 * not_sky, sky))
    for i, centre in enumerate(ICON_BUTTONS):
        want = atlas.getpixel((i * (ICON_SIZE + ICON_GAP) + ICON_SIZE // 2, ICON_SIZE // 2))
        got = game.getpixel(centre)
        # A translucent centre lets the scene through by at most its missing alpha.
        require(close(got, want, 2 + 255 - want[3]), "the icon button at %s shows %s, its sprite's centre %s" %
                (centre, got, want))
    knob = [(x, y) for y in range(STICK[1] - 50, STICK[1] + 51) for x in range(STICK[0] - 50, STICK[0] + 51)
            if min(game.getpixel((x, y))) >= 250]
    require(knob, "no stick knob near %s" % (STICK,))
    cx, cy = sum(x for x, _ in knob) / len(knob), sum(y for _, y in knob) / len(knob)
    require(abs(cx - STICK[0]) <= 2 and abs(cy - STICK[1]) <= 2, "the stick's knob is at (%.1f, %.1f)" % (cx, cy))
    print("  game: %.0f %% not sky (the sky %s), the four icon buttons, the knob at (%.1f, %.1f)" %
          (100 * not_sky, sky, cx, cy))


def block_rectangle(pose, tile):
    """The screen rectangle (left, top, right, bottom) of the tile's eight corners from the camera, grown
    by 2 pixels. The views draw tile (x, y, z) as the unit cube centred on that point."""
    px, py, pz, pitch, yaw = pose
    p, s = math.radians(pitch), math.radians(yaw)
    forward = (math.cos(p) * math.sin(s), math.sin(p), math.cos(p) * math.cos(s))
    right = (math.cos(s), 0.0, -math.sin(s))
    up = (-math.sin(p) * math.sin(s), math.cos(p), -math.sin(p) * math.cos(s))
    eye = (px, py + EYE_HEIGHT, pz)
    half = math.tan(math.radians(FIELD_OF_VIEW) / 2)
    aspect = SCREEN[0] / SCREEN[1]
    xs, ys = [], []
    for dx in (0, 1):
        for dy in (0, 1):
            for dz in (0, 1):
                d = [tile[0] + dx - 0.5 - eye[0], tile[1] + dy - 0.5 - eye[1], tile[2] + dz - 0.5 - eye[2]]
                cx, cy, cz = (sum(d[i] * axis[i] for i in range(3)) for axis in (right, up, forward))
                xs.append((cx / cz / (half * aspect) + 1) / 2 * SCREEN[0])
                ys.append((1 - cy / cz / half) / 2 * SCREEN[1])
    return (min(xs) - 2, min(ys) - 2, max(xs) + 2, max(ys) + 2)


def changed_pixels(a, b, tolerance):
    diff = ImageChops.difference(a, b)
    return [(i % SCREEN[0], i // SCREEN[0]) for i, p in enumerate(diff.getdata()) if max(p) > tolerance]


def check_edit(before, placed, dug, rect):
    left, top, right, bottom = rect
    inside = lambda xy: left <= xy[0] <= right and top <= xy[1] <= bottom  # noqa: E731
    area = (right - left) * (bottom - top)
    changed = changed_pixels(before, placed, 8)
    outside = [xy for xy in changed if not inside(xy)]
    require(not outside, "placing changed %d pixels outside the block's rectangle %s, e.g. %s" %
            (len(outside), fmt(rect), outside[:3]))
    require(len(changed) >= 0.5 * area, "placing changed %d pixels of the block's %d" % (len(changed), area))
    dug_changed = changed_pixels(placed, dug, 8)
    outside = [xy for xy in dug_changed if not inside(xy)]
    require(dug_changed and not outside, "digging changed %d pixels, %d outside the block's rectangle" %
            (len(dug_changed), len(outside)))
    # The top face: the changed pixels' upper part, where the crack cell multiplies the grass.
    top_face = [xy for xy in dug_changed if xy[1] < (top + bottom) / 2]
    mean = lambda image: sum(sum(image.getpixel(xy)) for xy in top_face) / (3 * max(len(top_face), 1))  # noqa: E731
    require(top_face and mean(placed) - mean(dug) >= 10,
            "the dug block's cracked face is not darker: %.1f then %.1f" % (mean(placed), mean(dug)))
    print("  the block's rectangle %s: %d pixels changed by placing (%.0f %%), %d by digging, none outside" %
          (fmt(rect), len(changed), 100 * len(changed) / area, len(dug_changed)))


def fmt(rect):
    return "(%.0f, %.0f)-(%.0f, %.0f)" % rect


def equal_within(a, b, tolerance, share, masked=None):
    diff = ImageChops.difference(a, b)
    if masked:
        diff.paste((0, 0, 0), masked)
    near = sum(1 for p in diff.getdata() if max(p) <= tolerance) / (SCREEN[0] * SCREEN[1])
    return near >= share, near


# --- sound -----------------------------------------------------------------------------------------
def read_wav(path):
    with wave.open(path, "rb") as sound:
        require((sound.getframerate(), sound.getnchannels(), sound.getsampwidth()) == (RATE, 2, 2),
                "%s is %d Hz, %d channels, %d bytes a sample" % (path, sound.getframerate(), sound.getnchannels(),
                                                                 sound.getsampwidth()))
        samples = array.array("h", sound.readframes(sound.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def rms_db(samples):
    if not samples:
        return -math.inf
    power = sum(s * s for s in samples) / len(samples)
    return 10 * math.log10(power / 32768.0 ** 2) if power > 0 else -math.inf


def clip_db(path):
    with wave.open(path, "rb") as clip:
        samples = array.array("h", clip.readframes(clip.getnframes()))
        return rms_db(samples), clip.getnframes() / clip.getframerate()


def check_sound(path, quit_tick, clips):
    """The sound of a run the game quit between the ticks quit_tick[0] and quit_tick[1]: the file holds
    the run's time (the launch frames, before the clock's first tick, take none; the first tick's
    frame is the clock's start), and each tick's frame its 1/30 s of sound."""
    samples = read_wav(path)
    seconds = len(samples) / 2 / RATE
    ticks = seconds * TICKS_PER_SECOND + 1
    require(abs(ticks - round(ticks)) * TICK_FRAMES <= BLOCK, "%s holds %.4f s, not a whole number of ticks within a "
            "block" % (path, seconds))
    require(quit_tick[0] <= round(ticks) <= quit_tick[1], "%s holds %.3f s, not a run that quit between ticks %d and %d" %
            (path, seconds, quit_tick[0], quit_tick[1]))
    frames = int(math.ceil(len(samples) / (2 * TICK_FRAMES)))
    # The sound of tick t (from 1) is the file's span t - 1.
    blocks = [samples[i * 2 * TICK_FRAMES:(i + 1) * 2 * TICK_FRAMES] for i in range(frames)]
    first = next((i for i, b in enumerate(blocks) if any(b)), None)
    require(first is not None, "%s is silent" % path)
    press = HOLD_TICK + FIRST_ACTION * TICKS_PER_SECOND
    tick = first + 1
    require(press <= tick <= press + 5, "%s first sounds at tick %d, not from the hold's first action at %d" %
            (path, tick, press))
    # The "dig" clip's length from there on; after it nothing sounds (no other sound was made).
    length = max(seconds for _, seconds in clips)
    count = int(math.ceil(length * RATE / TICK_FRAMES))
    for i in range(first, first + count - 1):
        require(rms_db(blocks[i]) > -40, "%s: block %d of the dig sound is at %.1f dBFS" % (path, i, rms_db(blocks[i])))
    rest = [i for i in range(first + count + 1, frames) if any(blocks[i])]
    require(not rest, "%s sounds again at blocks %s" % (path, rest[:5]))
    played = [s for b in blocks[first:first + count + 1] for s in b]
    # The clip's RMS over its length (a mono clip on two channels), against the mixed sound's.
    heard = rms_db(played) + 10 * math.log10(len(played) / 2 / (length * RATE))
    want = [db + ROLL_OFF_GAIN_DB for db, _ in clips]
    nearest = min(want, key=lambda w: abs(w - heard))
    require(abs(heard - nearest) <= 1, "%s: the dig sound at %.1f dBFS, the clip attenuated %.1f" % (path, heard, nearest))
    print("  %s: %d blocks, the first sound in block %d (tick %d) at %.1f dBFS, the dig at %.1f dBFS over its %d blocks, "
          "the clip rolled off %.1f" % (os.path.basename(path), frames, first, tick, rms_db(blocks[first]), heard, count, nearest))


# --- the runs --------------------------------------------------------------------------------------
def played_runs(game):
    bundle = os.path.join(game.build, "GameRun")
    config = os.path.join(bundle, "Config")
    newgame, restart = os.path.join(HERE, "newgame.input"), os.path.join(HERE, "restart.input")
    atlas = Image.open(os.path.join(game.build, "GameContent", "UI", "atlas.png")).convert("RGBA")
    liquid = Image.open(os.path.join(game.build, "GameContent", "UI", "liquid.png")).convert("RGBA").getpixel((0, 0))
    clips = [clip_db(os.path.join(game.build, "GameContent", "Sounds", "dig%d.wav" % i)) for i in (0, 1)]
    slots = {}
    for level, profile in LEVELS:
        home = game.path(level)
        os.makedirs(home)
        dumps = [("%s-%s" % (name, level), tick) for name, tick in NEWGAME_DUMPS]
        wav = game.path("newgame-%s.wav" % level)
        lines, frames = game.run("newgame-" + level, bundle, newgame, 700, dumps, home, profile, wav,
                                 times=game.path("newgame-%s-frames.txt" % level))
        require(any(re.match(r"Tarnholm: saved slot 1 \(\d+ bytes\)$", line) for line in lines), "run 1 saved no slot")
        pictures = {name: load(game.path("%s-%s.png" % (name, level))) for name, _ in NEWGAME_DUMPS}
        for name, _ in NEWGAME_DUMPS:
            if name in GOLDEN_NAMES:
                game.golden(name, level)
        check_menu(pictures["menu"])
        check_progress(pictures["progress"], pictures["progress2"], MENU_BACKGROUND)
        check_game_frame(pictures["game"], atlas, liquid)

        slot = os.path.join(home, "data", "vorel", "Slot0.world")
        facts = check_slot(game, config, slot)
        pose = [float(v) for v in facts["pose"]]
        tile = [int(v) for v in facts["hit"][:3]]
        check_edit(pictures["before"], pictures["placed"], pictures["dug"], block_rectangle(pose, tile))
        check_preferences(home)
        check_sound(wav, (QUIT_TICK, 700), clips)
        with open(slot, "rb") as f:
            slots[level] = f.read()

        os.utime(slot, (SLOT_TIME, SLOT_TIME))
        dumps = [("%s-%s" % (name, level), tick) for name, tick in RESTART_DUMPS]
        lines, _ = game.run("restart-" + level, bundle, restart, 500, dumps, home, profile)
        require(any(line.startswith("Tarnholm: loaded slot 1: ") for line in lines), "run 2 loaded no slot")
        for name in ("slots", "loaded"):
            game.golden(name, level)
        menu2 = load(game.path("menu2-%s.png" % level))
        require(largest_difference(pictures["menu"], menu2) == 0, "the restart's menu differs from run 1's")
        loaded = load(game.path("loaded-%s.png" % level))
        whole = equal_within(pictures["dug"], loaded, 2, 0.99)[1]
        same, share = equal_within(pictures["dug"], loaded, 2, 0.99, HAND_AREA)
        require(same, "the loaded world matches the dug one in only %.1f %% of its pixels beside the hand" % (100 * share))
        print("  menu2 equals menu; loaded against dug: %.1f %% of the pixels within 2 beside the hand (%.1f %% with it)" %
              (100 * share, 100 * whole))

    require(slots["es3"] == slots["es2"], "the two runs' slot files differ: the run is not repeatable")
    print("the slot files of both runs are equal (%d bytes)" % len(slots["es3"]))
    a, b = game.path("newgame-es3.wav"), game.path("newgame-es2.wav")
    with open(a, "rb") as fa, open(b, "rb") as fb:
        require(fa.read() == fb.read(), "the sound files of the two devices differ")
    print("the sound files of both devices are equal")
    for name in GOLDEN_NAMES:
        same, share = equal_within(load(game.path(name + "-es3.png")), load(game.path(name + "-es2.png")), 2, 0.99)
        require(same, "%s at ES 2.0 and 3.0 agree in only %.1f %% of the pixels" % (name, 100 * share))
    print("ES 2.0 and 3.0 agree within 2 in at least 99 % of every picture's pixels")


def check_slot(game, config, slot, placed_grass=True):
    with open(slot, "rb") as f:
        data = f.read()
    ident = b"TarnholmWorldSave v1"
    require(data[:1 + len(ident)] == bytes([len(ident)]) + ident, "%s does not start with %r" % (slot, ident))
    start = data.find(b"\x1f\x8b", 1 + len(ident))
    require(start > 0, "%s holds no gzip payload" % slot)
    tested = subprocess.run(["gzip", "-t"], input=data[start:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    require(tested.returncode == 0, "the payload of %s fails gzip -t: %s" % (slot, tested.stdout.decode().strip()))
    facts = game.read_slot(config, slot)
    hit = facts.get("hit", ["none"])
    require(not placed_grass or (len(hit) == 5 and hit[3] == "Grass" and hit[4] == "1"),
            "%s: the tile at the player's ray is %s, not grass with energy 1" % (slot, " ".join(hit)))
    pitch = float(facts["pose"][3])
    require(abs(pitch + 45) < 1e-3, "%s: the stored pitch is %s, not -45" % (slot, pitch))
    print("  %s: %d bytes, gzip payload from byte %d, the tile at the ray %s, pitch %.1f" %
          (os.path.relpath(slot, game.out), len(data), start, " ".join(hit), pitch))
    return facts


def check_preferences(home):
    prefs = os.path.join(home, "state", "vorel", "Preferences", "UserDefaults")
    require(os.path.exists(prefs), "no preferences file %s" % prefs)
    with open(prefs, encoding="utf-8", errors="replace") as f:
        text = f.read()
    require(re.search(r'"viewDistance \d+', text), "the preferences hold no view distance:\n" + text)
    print("  preferences: %s holds the view distance" % os.path.relpath(prefs, home))


def shipped_run(game):
    """The game's own configuration over build/ (random generation): the new game through its save,
    the game frame, and the save loaded in a restart."""
    newgame, restart = os.path.join(HERE, "newgame.input"), os.path.join(HERE, "restart.input")
    atlas = Image.open(os.path.join(game.build, "GameContent", "UI", "atlas.png")).convert("RGBA")
    liquid = Image.open(os.path.join(game.build, "GameContent", "UI", "liquid.png")).convert("RGBA").getpixel((0, 0))
    home = game.path("shipped")
    os.makedirs(home)
    lines, _ = game.run("shipped-newgame-es3", game.build, newgame, 700, [("shipped-game-es3", 300)], home, None)
    require(any(line.startswith("Tarnholm: saved slot 1 ") for line in lines), "the shipped run saved no slot")
    # A random world may spawn the player on a peak that sees mostly sky: the world need only show.
    check_game_frame(load(game.path("shipped-game-es3.png")), atlas, liquid, 0.05)
    # The terrain is random: the tile the ray meets is reported, not required.
    check_slot(game, os.path.join(game.build, "Config"), os.path.join(home, "data", "vorel", "Slot0.world"), False)
    lines, _ = game.run("shipped-restart-es3", game.build, restart, 500, [], home, None)
    require(any(line.startswith("Tarnholm: loaded slot 1: ") for line in lines), "the shipped restart loaded no slot")
    print("  the shipped restart loaded slot 1")


SHIPPED_WORLDS = 10                # new shipped worlds for the first-frame check, each from the clock
SHIPPED_GOOD = 9                   # of them at least this many must show day and enough ground
SHIPPED_BRIGHTNESS = 100           # the first game frame's least mean (HSB) brightness (0-255)
SHIPPED_GROUND = 0.3               # and its least share of pixels that are not sky


SHIPPED_SHIFT = 7                  # ticks between the worlds' starts: each world another clock seed


def shifted_script(source, target, ticks):
    """A copy of the input script with every event `ticks` later."""
    with open(source) as f:
        lines = f.read().splitlines()
    with open(target, "w") as f:
        for line in lines:
            m = re.match(r"@(\d+)(.*)$", line)
            f.write(("@%d%s" % (int(m.group(1)) + ticks, m.group(2)) if m else line) + "\n")


def shipped_first_frames(game):
    """New worlds of the shipped configuration: the world generators seed from the player's clock,
    so a world made later in a run is another world. The first game frame must be day (a mean
    brightness above 100) and show more than 30 % ground for at least 9 of 10 worlds, each made
    7 ticks after the one before."""
    liquid = Image.open(os.path.join(game.build, "GameContent", "UI", "liquid.png")).convert("RGBA").getpixel((0, 0))
    good = 0
    for run in range(SHIPPED_WORLDS):
        home = game.path("shipped-world-%d" % run)
        os.makedirs(home)
        name = "shipped-world-%d-es3" % run
        shift = SHIPPED_SHIFT * run
        newgame = game.path("shipped-world-%d.input" % run)
        shifted_script(os.path.join(HERE, "newgame.input"), newgame, shift)
        game.run(name, game.build, newgame, 310 + shift, [(name, 300 + shift)], home, None)
        frame = load(game.path(name + ".png"))
        brightness = mean_brightness(frame)
        ground, sky = ground_share(without_liquid_overlay(frame, liquid)[0])
        passed = brightness > SHIPPED_BRIGHTNESS and ground > SHIPPED_GROUND
        good += passed
        print("  world %d (made %d ticks later): mean brightness %.1f, %.0f %% not sky (the sky %s)%s" %
              (run + 1, shift, brightness, 100 * ground, sky, "" if passed else ": too dark or too little ground"))
    require(good >= SHIPPED_GOOD, "only %d of %d new shipped worlds start in daylight with more than %.0f %% ground" %
            (good, SHIPPED_WORLDS, 100 * SHIPPED_GROUND))
    print("  %d of %d new shipped worlds start in daylight with enough ground" % (good, SHIPPED_WORLDS))


LONG_WAIT = 2400                   # ticks the long run adds before newgame.input's save


def long_runs(game):
    """newgame.input stretched to 3,100 ticks: after the dig the player walks with the stick, jumps
    with the Space key and waits while the dug cell's dirt grows grass again, then saves. The clock
    seeds the scripts see come from the virtual clock, so both devices save the same bytes."""
    bundle = os.path.join(game.build, "GameRun")
    with open(os.path.join(HERE, "newgame.input")) as f:
        lines = [line for line in f.read().splitlines() if line.strip()]
    script = []
    for line in lines:
        tick, rest = line[1:].split(" ", 1)
        tick = int(tick)
        script.append((tick + LONG_WAIT if tick >= 560 else tick, rest))
    for k in range(8):
        at = 600 + 250 * k
        # The stick pushed forward, then to the right, for a second; a jump in the middle.
        dx, dy = (0, -40) if k % 2 == 0 else (40, 0)
        script += [(at, "touch began 3 %d %d" % STICK), (at + 1, "touch moved 3 %d %d" % (STICK[0] + dx, STICK[1] + dy)),
                   (at + 10, "key space down"), (at + 20, "key space up"),
                   (at + 30, "touch ended 3 %d %d" % (STICK[0] + dx, STICK[1] + dy))]
    script.sort(key=lambda event: event[0])
    path = game.path("long.input")
    with open(path, "w") as f:
        f.write("".join("@%d %s\n" % event for event in script))
    slots = {}
    for level, profile in LEVELS:
        home = game.path("long-" + level)
        os.makedirs(home)
        lines, _ = game.run("long-" + level, bundle, path, 700 + LONG_WAIT, [], home, profile)
        require(any(re.match(r"Tarnholm: saved slot 1 \(\d+ bytes\)$", line) for line in lines), "the long run saved no slot")
        with open(os.path.join(home, "data", "vorel", "Slot0.world"), "rb") as f:
            slots[level] = f.read()
    require(slots["es3"] == slots["es2"], "the long runs' slots differ between the devices: the run is not repeatable")
    print("  the long runs' slots are equal at both devices (%d bytes)" % len(slots["es3"]))


def bad_input_runs(game):
    """A truncated slot, a texture pack that is text, and input beyond the run and outside the window."""
    bundle = os.path.join(game.build, "GameRun")
    restart = os.path.join(HERE, "restart.input")
    # Run 2 over the first run's folders with the slot cut to half its length.
    home = game.path("truncated")
    shutil.copytree(game.path("es3"), home, symlinks=True)
    slot = os.path.join(home, "data", "vorel", "Slot0.world")
    with open(slot, "rb") as f:
        data = f.read()
    with open(slot, "wb") as f:
        f.write(data[:len(data) // 2])
    os.utime(slot, (SLOT_TIME, SLOT_TIME))
    lines, _ = game.run("truncated-restart-es3", bundle, restart, 500, [("truncated-slots-es3", 120)], home, None)
    log = [line for line in lines if line.startswith("Tarnholm: ") or "Slot 1 " in line]
    require(not any(line.startswith("Tarnholm: loaded slot") or line.startswith("Tarnholm: entered the game")
                    for line in log), "the truncated slot was loaded: %s" % log)
    refused = [line for line in lines if re.search(r"Slot 1 (could not be (read|loaded)|holds no world save)", line)]
    slots = load(game.path("truncated-slots-es3.png"))
    shown_empty = largest_difference(load(game.path("slots-es3.png")), slots) > 2
    require(refused or shown_empty, "the truncated slot was neither refused with a message nor shown empty")
    print("  the truncated slot: %s; the game stayed in the menu" %
          (refused[0].split("] ")[-1].strip() if refused else "shown empty"))

    # A texture pack of text beside the Data folder: logged, the built-in atlas kept.
    pack_bundle = game.path("textpack-bundle")
    os.makedirs(pack_bundle)
    for name in ("Data", "Info", "Config"):
        os.symlink(os.path.realpath(os.path.join(bundle, name)), os.path.join(pack_bundle, name))
    with open(os.path.join(pack_bundle, "TexturePack.png"), "w") as f:
        f.write("This is not a picture.\n")
    home = game.path("textpack")
    lines, _ = game.run("textpack-newgame-es3", pack_bundle, os.path.join(HERE, "newgame.input"), 310,
                        [("textpack-game-es3", 300)], home, None)
    logged = [line for line in lines if "TexturePack.png is not an image" in line]
    require(logged, "the texture pack of text was not logged")
    # The on-screen log shows the line in its first two rows; the rest is the golden.
    golden, frame = load(os.path.join(HERE, "Goldens", "game-es3.png")), load(game.path("textpack-game-es3.png"))
    shown = largest_difference(golden.crop(LOG_AREA), frame.crop(LOG_AREA))
    for image in (golden, frame):
        image.paste((0, 0, 0), LOG_AREA)
    difference = largest_difference(golden, frame)
    require(difference <= 2, "with a texture pack of text the game frame differs from its golden by %d" % difference)
    require(shown > 2, "the texture pack's line is not on the screen's log")
    print("  the texture pack of text: logged and shown, the game frame beside the log %d from its golden" % difference)

    # Touches outside the window and input past the last frame (the run stops at 560) change nothing.
    noisy = game.path("noisy.input")
    with open(os.path.join(HERE, "newgame.input")) as f:
        script = f.read()
    extra = ["@50 touch began 7 -40 -30", "@56 touch ended 7 -40 -30", "@60 touch began 8 900 600",
             "@61 touch moved 8 2000 900", "@66 touch ended 8 2000 900", "@720 touch began 1 427 95",
             "@726 touch ended 1 427 95", "@5000 touch began 2 100 100"]
    with open(noisy, "w") as f:
        f.write(script + "\n".join(extra) + "\n")
    home = game.path("noisy")
    dumps = [("noisy-game-es3", 300), ("noisy-dug-es3", 540)]
    game.run("noisy-newgame-es3", bundle, noisy, 560, dumps, home, None)
    for name in ("game", "dug"):
        difference = largest_difference(load(os.path.join(HERE, "Goldens", name + "-es3.png")),
                                        load(game.path("noisy-%s-es3.png" % name)))
        require(difference <= 2, "with touches outside the window the %s frame differs by %d" % (name, difference))
    print("  touches outside the window and past the last frame: the game and dug frames as their goldens")


def read_times(path):
    with open(path) as f:
        return sorted(int(line) / 1e6 for line in f if line.strip())


def frame_time_report(game):
    """Run 1's frame times per device beside the empty frame's (a scene with only a camera) on the
    same device in this session: the mean and the 95th percentile, and their ratios."""
    empty = os.path.join(game.build, "GameRunEmpty")
    print("frame times (ms): run 1 against the empty frame on the same device")
    for level, profile in LEVELS:
        home = game.path("empty-" + level)
        os.makedirs(home)
        times = game.path("empty-%s-frames.txt" % level)
        game.run("empty-" + level, empty, None, 300, [], home, profile, times=times)
        reference = read_times(times)
        require(len(reference) == 300, "the empty run wrote %d frame times for 300 frames" % len(reference))
        played = read_times(game.path("newgame-%s-frames.txt" % level))
        require(len(played) > QUIT_TICK - 10, "run 1 wrote only %d frame times" % len(played))
        wall = next(wall for name, wall, _, _ in game.timings if name == "newgame-" + level)
        p95 = lambda values: values[int(0.95 * (len(values) - 1))]  # noqa: E731
        mean = lambda values: sum(values) / len(values)  # noqa: E731
        print("  %s: mean %.2f against %.3f (x%.1f), 95th percentile %.2f against %.3f (x%.1f); %d frames, wall "
              "time %.2f s" % (level, mean(played), mean(reference), mean(played) / mean(reference), p95(played),
                               p95(reference), p95(played) / p95(reference), len(played), wall))


def check_string_keys(game):
    """Every key of the scripts' string-table section (and every hint up to the hint count) is in the
    shipped Strings.xml and in the run bundle's copy, so no key is shown as itself."""
    import xml.etree.ElementTree as ElementTree
    with open(os.path.join(game.source, "Game", "Client", "Scripts", "GameLiterals.cs"), encoding="utf-8") as f:
        literals = f.read()
    section = literals.split("// ---- string-table keys ----", 1)[1].split("// ----", 1)[0]
    keys = re.findall(r'public const string \w+Key = "([^"]+)";', section)
    hint_prefix = re.search(r'public const string HintPrefix = "([^"]+)";', section).group(1)
    require(len(keys) > 20, "the string-table section of GameLiterals.cs names only %d keys" % len(keys))
    for table in (os.path.join(game.source, "Game", "Client", "Config", "Strings.xml"),
                  os.path.join(game.build, "GameRun", "Config", "Strings.xml")):
        entries = {e.get("key"): e.get("text") for e in ElementTree.parse(table).getroot()}
        hints = int(entries.get("hintCount", "0"))
        wanted = keys + ["%s%d" % (hint_prefix, i) for i in range(1, hints + 1)]
        missing = [key for key in wanted if key not in entries]
        require(not missing, "%s lacks the keys %s" % (table, missing))
    print("string table: the %d keys of the scripts and %d hints are in both tables" % (len(keys), hints))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    game = Game(sys.argv[1], sys.argv[2])
    shutil.rmtree(game.out, ignore_errors=True)
    os.makedirs(game.out)
    started = time.monotonic()
    try:
        check_string_keys(game)
        played_runs(game)
        shipped_run(game)
        shipped_first_frames(game)
        long_runs(game)
        bad_input_runs(game)
        frame_time_report(game)
    except CheckFailed as failure:
        print("game run failed: %s" % failure)
        return 1
    print("game runs checked in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
