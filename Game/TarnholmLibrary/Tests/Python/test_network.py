#!/usr/bin/env python3
"""An independent client of the Tarnholm multiplayer protocol (standard library only), run against a
real WorldTool server on loopback: joining, decoding the world image, edits echoed to a second
client, hostile peers, and two WorldTool processes sharing one world.

The hosts generate the game configuration's "flat" preset on its smallest size, "small" (64 tiles a side):
bedrock at y 0, stone above it, soil near a quarter of the height, a few trees, and open air near the top.

Environment: TARNHOLM_MONO (the mono executable), TARNHOLM_WORLDTOOL (WorldTool.exe) and, optionally,
TARNHOLM_CONFIG (the configuration folder; Game/Client/Config of this tree by default)."""

import gzip
import os
import queue
import select
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

MONO = os.environ.get("TARNHOLM_MONO", "mono")
TOOL = os.environ.get("TARNHOLM_WORLDTOOL", "WorldTool.exe")
CONFIG = os.environ.get("TARNHOLM_CONFIG", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        "..", "..", "..", "Client", "Config"))
HOST_WORLD = ("--preset", "flat", "--size", "small", "--config", CONFIG)
SIZE = 64  # the "small" size preset
AIR_Y = SIZE - 2  # above anything the flat preset raises, trees included
LOOPBACK = "127.0.0.1"
HELLO = b"\x01"
SERVER_FRAME_LIMIT = 32768
PLAYER_STATE, CREATE_TILE, ACTIVATE_TILE, USE_ITEM, TILE_UPDATES, WORLD_IMAGE = 3, 5, 6, 7, 8, 0


class Process:
    """A WorldTool process whose output lines are collected by a reader thread."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([MONO, TOOL] + list(args), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def wait_line(self, predicate, start=0, timeout=60.0):
        """The first line from index start on that satisfies predicate, waiting at most timeout seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                for line in self.lines[start:]:
                    if predicate(line):
                        return line
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        with self.lock:
            raise AssertionError("no expected line; output so far:\n" + "\n".join(self.lines[-40:]))

    def count(self):
        with self.lock:
            return len(self.lines)

    def command(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.command("quit")
                self.proc.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


def frame(msg_type, payload=b""):
    return struct.pack("<iB", len(payload) + 1, msg_type) + payload


def text_frame(msg_type, *fields):
    return frame(msg_type, ",".join(str(f) for f in fields).encode("utf-8"))


class Reader:
    """Decodes a byte stream into (type, payload) frames."""

    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("truncated")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def f32(self):
        return struct.unpack("<f", self.take(4))[0]

    def byte(self):
        return self.take(1)[0]

    def string(self):
        length, shift = 0, 0
        while True:
            b = self.byte()
            length |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                break
        return self.take(length).decode("utf-8")


def decode_world_image(image):
    """The parts of a transfer image this client needs: sizes, tile names, cells and the player's id."""
    outer = Reader(image)
    length = outer.i32()
    payload = gzip.decompress(image[4:])
    assert len(payload) == length, (len(payload), length)
    r = Reader(payload)
    r.take(r.i32())                      # configuration snapshot (tagged image)
    bits = [r.i32() for _ in range(3)]
    r.i32(); r.string(); r.f32()         # generator settings
    names = {}
    for _ in range(r.i32()):
        t = r.byte()
        names[r.string()] = t
    sx, sy, sz = (1 << b for b in bits)
    cells = r.take(4 * sx * sy * sz)
    r.take(20 * r.i32())                 # dynamic tiles
    r.take(sx * sz)                      # column tops
    assert r.i32() == 0, "the flat test world has no objects"
    r.f32(); r.take(16); r.byte(); r.f32()
    r.take(8 * r.i32())                  # day cycle keyframes
    player_id = r.i32()
    return {"bits": bits, "size": (sx, sy, sz), "names": names, "cells": cells, "player": player_id}


def cell_type(world, x, y, z):
    bx, by, _ = world["bits"]
    return world["cells"][4 * (x | y << bx | z << (bx + by))]


class Client:
    """A joined protocol client over a raw socket."""

    def __init__(self, port, hello=HELLO):
        self.sock = socket.create_connection((LOOPBACK, port), timeout=30)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        if hello:
            self.sock.sendall(hello)

    def recv_frame(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            if len(self.buffer) >= 4:
                length = struct.unpack("<i", self.buffer[:4])[0]
                if len(self.buffer) >= 4 + length:
                    body = self.buffer[4:4 + length]
                    self.buffer = self.buffer[4 + length:]
                    return body[0], body[1:]
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no frame")
            self.sock.settimeout(left)
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("closed")
            self.buffer += chunk

    def join(self):
        msg_type, payload = self.recv_frame()
        assert msg_type == WORLD_IMAGE, msg_type
        self.world = decode_world_image(payload)
        return self.world

    def wait_for(self, predicate, timeout=30.0):
        """Reads frames until predicate(type, payload) holds; answers the server's silence rule meanwhile."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                msg_type, payload = self.recv_frame(max(0.01, deadline - time.monotonic()))
            except TimeoutError:
                break
            if predicate(msg_type, payload):
                return payload
        raise AssertionError("the expected frame did not arrive")

    def closed_by_server(self, timeout=30.0):
        """True when the server closes the stream (or resets it) within the timeout; frames are skipped."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                if not self.sock.recv(1 << 16):
                    return True
            except (ConnectionResetError, BrokenPipeError):
                return True
            except socket.timeout:
                return False
        return False

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()


def tile_entries(payload):
    (count,) = struct.unpack_from("<i", payload, 0)
    assert len(payload) == 4 + 16 * count
    return [struct.unpack_from("<iiiI", payload, 4 + 16 * i) for i in range(count)]


class HostedWorldTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = Process("host", "--bind", LOOPBACK, "--port", "0", *HOST_WORLD,
                           "--seconds", "240", "--hello-timeout", "1", "--frame-timeout", "2", "--max-connections", "8")
        line = cls.host.wait_line(lambda l: l.startswith("listening"), timeout=60)
        cls.port = int(line.split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()

    def test_join_decode_and_edits_echoed_to_a_second_client(self):
        a, b = Client(self.port), Client(self.port)
        try:
            world = a.join()
            b.join()
            self.assertEqual(world["size"], (SIZE, SIZE, SIZE))
            names = world["names"]
            self.assertEqual(cell_type(world, 3, 0, 3), names["Bedrock"])
            self.assertEqual(cell_type(world, 3, 1, 3), names["Stone"])
            self.assertEqual(cell_type(world, 6, AIR_Y, 7), 0)
            self.assertNotEqual(a.world["player"], b.world["player"])
            # Brick, which neither falls nor flows, placed in the open air.
            brick = names["Brick"]
            a.send(text_frame(CREATE_TILE, brick, 6, AIR_Y, 7))
            for client in (a, b):
                payload = client.wait_for(lambda t, p: t == TILE_UPDATES and any(
                    e[:3] == (6, AIR_Y, 7) and e[3] & 0xFF == brick for e in tile_entries(p)))
                self.assertTrue(payload)
        finally:
            a.close()
            b.close()

    def hostile_cases(self):
        """(name, needs hello, action on the socket, expected log text)."""
        def header_then_close(c):
            c.send(struct.pack("<i", 100))
            c.sock.shutdown(socket.SHUT_WR)

        def nan_state(c):
            c.join()
            c.send(text_frame(PLAYER_STATE, c.world["player"], "NaN", 5, 5, 0, 0, 0))

        def infinite_state(c):
            c.join()
            c.send(text_frame(PLAYER_STATE, c.world["player"], 1, "Infinity", 5, 0, 0, 0))

        def trickle(c):
            # One byte every 0.2 s keeps the connection from ever being idle; the frame itself has 2 s.
            data = struct.pack("<i", 64) + bytes([CREATE_TILE]) + b"1" * 63
            for b in data[:20]:
                try:
                    c.send(bytes([b]))
                except OSError:
                    return
                time.sleep(0.2)

        return [
            ("length 0", lambda c: c.send(struct.pack("<i", 0)), "frame length 0"),
            ("trickled frame", trickle, "not completed within 2 s"),
            ("line break in a peer's text", lambda c: c.send(text_frame(USE_ITEM, "Nothing\nlog: forged\r", 5, 4, 5)),
             "no item is named 'Nothing\\nlog: forged\\r'"),
            ("length -1", lambda c: c.send(struct.pack("<i", -1)), "frame length -1"),
            ("just over the limit", lambda c: c.send(struct.pack("<i", SERVER_FRAME_LIMIT + 1)), "frame length 32769"),
            ("length 0x7FFFFFFF", lambda c: c.send(struct.pack("<i", 0x7FFFFFFF) + b"\x05" * 4096), "frame length 2147483647"),
            ("type 9", lambda c: c.send(frame(9, b"abc")), "message type 9"),
            ("type 255", lambda c: c.send(frame(255)), "message type 255"),
            ("header then close", header_then_close, "closed"),
            ("outside the world, create", lambda c: c.send(text_frame(CREATE_TILE, 1, 5, SIZE, 5)), "outside the world"),
            ("outside the world, activate", lambda c: c.send(text_frame(ACTIVATE_TILE, -1, 0, 0)), "outside the world"),
            ("outside the world, use", lambda c: c.send(text_frame(USE_ITEM, "Pickaxe", 0, 4, 2147483647)), "outside the world"),
            ("unconfigured tile type", lambda c: c.send(text_frame(CREATE_TILE, 200, 5, 5, 5)), "not configured"),
            ("tile type not a byte", lambda c: c.send(text_frame(CREATE_TILE, 256, 5, 5, 5)), "not a byte"),
            ("unknown item", lambda c: c.send(text_frame(USE_ITEM, "Nothing", 5, 4, 5)), "no item"),
            ("NaN position", nan_state, "not a finite number"),
            ("infinite position", infinite_state, "not a finite number"),
            ("field count short", lambda c: c.send(text_frame(CREATE_TILE, 1, 5, 5)), "fields instead of 4"),
            ("tile update count not matching its length",
             lambda c: c.send(frame(TILE_UPDATES, struct.pack("<iiiiI", 5, 1, 5, 1, 1))), "may not send message type 8"),
        ]

    def test_hostile_peers_are_dropped_and_the_world_is_unchanged(self):
        good = Client(self.port)
        before = good.join()
        rss_before = self.host.rss_kb()
        try:
            for name, action, expected in self.hostile_cases():
                with self.subTest(case=name):
                    mark = self.host.count()
                    peer = Client(self.port)
                    try:
                        action(peer)
                        self.assertTrue(peer.closed_by_server(), "the server keeps the connection")
                    finally:
                        peer.close()
                    self.host.wait_line(lambda l: l.startswith("log:") and expected in l, mark)
                    # The other client is still served: the host's player state keeps arriving.
                    good.wait_for(lambda t, p: t == PLAYER_STATE)
                    good.send(text_frame(PLAYER_STATE, good.world["player"], 16, AIR_Y, 16, 0, 0, 0))

            with self.subTest(case="no hello"):
                mark = self.host.count()
                silent = Client(self.port, hello=b"")
                self.assertTrue(silent.closed_by_server())
                silent.close()
                self.host.wait_line(lambda l: "no hello" in l, mark)

            with self.subTest(case="wrong hello"):
                mark = self.host.count()
                wrong = Client(self.port, hello=b"\x02")
                wrong.sock.settimeout(30)
                text = wrong.sock.recv(4096)
                self.assertIn(b"Tarnholm", text)
                self.assertTrue(wrong.closed_by_server())
                wrong.close()
                self.host.wait_line(lambda l: "rejected" in l, mark)

            with self.subTest(case="many connections at once"):
                mark = self.host.count()
                crowd = [socket.create_connection((LOOPBACK, self.port), timeout=30) for _ in range(40)]
                try:
                    self.host.wait_line(lambda l: "connections are open" in l, mark)
                    good.wait_for(lambda t, p: t == PLAYER_STATE)
                finally:
                    for s in crowd:
                        s.close()

            # A peer's line break is escaped: it never starts a line of the host's output.
            with self.host.lock:
                self.assertFalse([l for l in self.host.lines if l.startswith("log: forged")])

            # The world is what it was: a new client's image has the same cells (light aside).
            after = Client(self.port)
            try:
                now = after.join()
            finally:
                after.close()
            self.assertEqual(before["size"], now["size"])
            mask = lambda cells: bytes(b for i, b in enumerate(cells) if i % 4 != 1)
            self.assertEqual(mask(before["cells"]), mask(now["cells"]))
            # Nothing was allocated for the claimed lengths (2 GB among them).
            self.assertLess(self.host.rss_kb() - rss_before, 200 * 1024)
        finally:
            good.close()


def drain(client, stop):
    """Reads and discards what the server sends until stop is set, so the server never finds the client not reading.
    It waits with select and leaves the socket blocking: a socket timeout would also bound the flooding thread's
    sends on the same socket, which then give up, mid-frame, whenever a loaded server is slow to read."""
    while not stop.is_set():
        try:
            readable, _, _ = select.select([client.sock], [], [], 0.2)
            if readable and not client.sock.recv(1 << 20):
                return
        except (OSError, ValueError):
            return


def echo_seconds(client, at, brick):
    """Seconds from a brick request at the position to the TileUpdates entry that shows it."""
    start = time.monotonic()
    client.send(text_frame(CREATE_TILE, brick, *at))
    client.wait_for(lambda t, p: t == TILE_UPDATES and any(
        e[:3] == at and e[3] & 0xFF == brick for e in tile_entries(p)))
    return time.monotonic() - start


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


class FloodTests(unittest.TestCase):
    def test_padded_state_flood_leaves_two_joined_worldtools_served(self):
        host = Process("host", "--bind", LOOPBACK, "--port", "0", *HOST_WORLD, "--seconds", "120")
        joiners = []
        stop = threading.Event()
        try:
            port = host.wait_line(lambda l: l.startswith("listening"), timeout=60).split()[1]
            for _ in range(2):
                joiners.append(Process("join", LOOPBACK, "--port", port, "--seconds", "120", "--config", CONFIG))
            for joiner in joiners:
                joiner.wait_line(lambda l: l.startswith("joined"), timeout=60)
            flooder, observer = Client(int(port)), Client(int(port))
            before = flooder.join()
            observer.join()
            me = before["player"]
            # Valid but padded: every number carries thousands of leading zeros; the frame stays below the limit.
            pad = "0" * 4000
            state = text_frame(PLAYER_STATE, me, pad + "1.5", pad + "40", pad + "2.25", "0", "+" + pad + "0", "0.000")
            self.assertLess(len(state), SERVER_FRAME_LIMIT)
            sent = [0]
            flood_error = []
            # Blocking sends: a flooded server reads up to a thousand frames per update, and an update may take
            # seconds on a loaded machine; the flood waits for it rather than stopping.
            flooder.sock.settimeout(None)

            def flood():
                while not stop.is_set():
                    try:
                        flooder.send(state * 8)
                    except OSError as e:
                        flood_error.append(e)
                        return
                    sent[0] += 8

            threads = [threading.Thread(target=flood, daemon=True), threading.Thread(target=drain, args=(flooder, stop), daemon=True)]
            for t in threads:
                t.start()
            relayed = []
            # At least 5 s of flood, and on until the first relay: under the flood one server update takes from
            # half a second (idle machine) to several seconds (loaded one), so a fixed window may see none.
            clock = time.monotonic()
            while time.monotonic() - clock < 5 or not relayed and time.monotonic() - clock < 120:
                try:
                    msg_type, payload = observer.recv_frame(0.5)
                except TimeoutError:
                    continue
                if msg_type == PLAYER_STATE and payload.split(b",")[0] == str(me).encode():
                    relayed.append(payload)
            seconds = time.monotonic() - clock
            self.assertEqual([], flood_error, "the flood stopped before the observation ended")
            stop.set()
            for t in threads:
                t.join(timeout=5)
            # Rebuilt from the parsed values in their shortest form, and at most once per server update
            # (the host updates about 60 times a second).
            self.assertTrue(relayed, "the flooder's state was never relayed")
            self.assertEqual({("%d,1.5,40,2.25,0,0,0" % me).encode()}, set(relayed))
            self.assertLess(len(relayed), 70 * seconds + 10)
            self.assertGreater(sent[0], 3 * len(relayed), "the flood was not a flood")
            # Both WorldTool clients are still served: an edit on one reaches the other.
            for joiner in joiners:
                self.assertFalse([l for l in joiner.lines if l.startswith("disconnected")], joiner.lines[-5:])
            mark = host.count()
            host.command("players")
            self.assertEqual(host.wait_line(lambda l: l.startswith("players"), mark), "players 5")
            # The world is what it was (light aside).
            after = Client(int(port))
            try:
                now = after.join()
            finally:
                after.close()
            mask = lambda cells: bytes(b for i, b in enumerate(cells) if i % 4 != 1)
            self.assertEqual(mask(before["cells"]), mask(now["cells"]))
            brick = before["names"]["Brick"]
            at = "20 %d 21" % AIR_Y
            joiners[0].command("place %s %d" % (at, brick))
            deadline = time.monotonic() + 60
            seen = False
            while not seen and time.monotonic() < deadline:
                mark = joiners[1].count()
                joiners[1].command("get " + at)
                seen = joiners[1].wait_line(lambda l: l.startswith("tile " + at), mark).endswith(" %d" % brick)
                time.sleep(0.05)
            self.assertTrue(seen, "an edit of one WorldTool client never reached the other")
            flooder.close()
            observer.close()
        finally:
            stop.set()
            for joiner in joiners:
                joiner.stop()
            host.stop()

    def test_join_flood_keeps_edit_echoes_within_twice_their_quiet_median(self):
        # The medium size: its world image costs a hosting frame tens of milliseconds to build.
        host = Process("host", "--bind", LOOPBACK, "--port", "0", "--preset", "flat", "--size", "medium", "--config", CONFIG,
                       "--seconds", "120", "--max-connections", "16")
        flood = None
        try:
            port = int(host.wait_line(lambda l: l.startswith("listening"), timeout=60).split()[1])
            editor = Client(port)
            world = editor.join()
            brick = world["names"]["Brick"]
            cells = iter([(x, AIR_Y, z) for z in range(2, 62, 2) for x in range(2, 62, 2)])
            for _ in range(5):
                echo_seconds(editor, next(cells), brick)
            # Quiet and flooded windows take turns, so that a change in the machine's load between them
            # weighs on both medians alike. The flood runs in a process of its own: its threads would
            # otherwise hold the interpreter lock that this thread needs to see the echoes.
            quiet, flooded, joins = [], [], 0
            for _ in range(4):
                quiet += [echo_seconds(editor, next(cells), brick) for _ in range(10)]
                flood = JoinFlood(port)
                time.sleep(0.5)
                flooded += [echo_seconds(editor, next(cells), brick) for _ in range(15)]
                joins += flood.stop()
                flood = None
            editor.close()
            q, f = median(quiet), median(flooded)
            print("\nedit echo median: quiet %.1f ms, under a join flood %.1f ms (%d connect + hello + close)"
                  % (q * 1000, f * 1000, joins), file=sys.stderr)
            self.assertGreater(joins, 40, "the flood was not a flood")
            self.assertLess(f, 2 * q)
        finally:
            if flood:
                flood.stop()
            host.stop()


class JoinFlood:
    """Four threads of connect + hello + close against the port, in a child process until stop()."""

    SCRIPT = """
import socket, sys, threading, time
port, done, joins = int(sys.argv[1]), threading.Event(), [0]
def flood():
    while not done.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=2)
            s.sendall(b"\\x01")
            s.close()
            joins[0] += 1
        except OSError:
            time.sleep(0.01)
threads = [threading.Thread(target=flood, daemon=True) for _ in range(4)]
for t in threads:
    t.start()
sys.stdin.readline()
done.set()
for t in threads:
    t.join(timeout=5)
print(joins[0], flush=True)
"""

    def __init__(self, port):
        self.proc = subprocess.Popen([sys.executable, "-c", self.SCRIPT, str(port)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)

    def stop(self):
        """Ends the flood; the number of joins it made."""
        try:
            out, _ = self.proc.communicate("stop\n", timeout=30)
            return int(out.split()[0])
        except (subprocess.TimeoutExpired, ValueError, IndexError):
            self.proc.kill()
            self.proc.wait()
            return 0


class TwoProcessesTests(unittest.TestCase):
    def test_edits_on_either_side_appear_on_both(self):
        host = Process("host", "--bind", LOOPBACK, "--port", "0", *HOST_WORLD, "--seconds", "120")
        joiner = None
        try:
            port = host.wait_line(lambda l: l.startswith("listening"), timeout=60).split()[1]
            joiner = Process("join", LOOPBACK, "--port", port, "--seconds", "120", "--config", CONFIG)
            joiner.wait_line(lambda l: l.startswith("joined"), timeout=60)
            # The host names the type of a bedrock cell; bedrock neither falls nor flows, so it stays where placed.
            host.command("get 0 0 0")
            bedrock = int(host.wait_line(lambda l: l.startswith("tile 0 0 0 ")).split()[4])
            for editor, viewer, at in ((host, joiner, "8 %d 9" % AIR_Y), (joiner, host, "12 %d 3" % AIR_Y)):
                editor.command("place %s %d" % (at, bedrock))
                deadline = time.monotonic() + 60
                seen = False
                while not seen and time.monotonic() < deadline:
                    for side in (editor, viewer):
                        mark = side.count()
                        side.command("get " + at)
                        line = side.wait_line(lambda l: l.startswith("tile " + at), mark)
                        seen = line.endswith(" %d" % bedrock) if side is viewer else seen
                    time.sleep(0.05)
                self.assertTrue(seen, "the edit at %s never reached the other side" % at)
                mark = editor.count()
                editor.command("get " + at)
                self.assertTrue(editor.wait_line(lambda l: l.startswith("tile " + at), mark).endswith(" %d" % bedrock))
            mark = host.count()
            host.command("players")
            self.assertEqual(host.wait_line(lambda l: l.startswith("players"), mark), "players 2")
        finally:
            if joiner:
                joiner.stop()
            host.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
