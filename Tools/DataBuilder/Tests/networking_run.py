#!/usr/bin/env python3
"""Runs the networked cube scene as three vorel-player processes on 127.0.0.1 and checks what they log.

usage: networking_run.py <vorel-player> <NetServices> <cube bundle> <golden png> [<device profile>] [--write-golden]
The scene's script takes its role from the environment (VOREL_NET_ROLE, VOREL_NET_PORT, VOREL_NET_NAME,
VOREL_NET_CLIENTS). Each player runs "-batchmode -virtual-clock -screen 320x240 -bundlePath <bundle>
-frames <n>": the server first, then the first client once the server listens, then the second client
once the server logged its buffered call. The run is made twice: the clients dialling the server
directly, then through the lossy link of "NetServices --role lossy" (10% loss, 100 ms each way).
Each time:
- every process ends with status 0 within 60 s of the run's start (the device of the profile's
  level started in each);
- the server logs "OnServerInitialized" with player 0 and "OnPlayerConnected" for players 1 and 2;
  each client "OnConnectedToServer" and the buffered call once, sent by player 0;
- the instantiated prefab logs the same view ID on the three, owned by player 0, stamped;
- each client's cube pose is within 1e-5 of the server's final pose (a quaternion's sign aside);
- the first client's last frame (-dump-frame) matches the golden: 99% of the pixels within 4 in
  every channel.
Prints the processes' "net" lines as a transcript and "networking run checked" when all of that
holds; with --write-golden the direct run's picture is written to the golden's path instead.
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

from play import WRITE_GOLDEN, check_golden, level_device, logged_text, player_command, started_device, take_flag, \
    with_profile

RUN_SECONDS = 60
LAST_FRAME = 1800  # the first client's last frame: 18 s at the probe's 10 ms per frame at least
MOST_FRAMES = 4000  # the others quit by themselves long before
POSE_TOLERANCE = 1e-5
TOLERANCE = 4
SHARE = 0.99
SCREEN = (320, 240)
BUFFERED = "net Announce buffered before the second client 42 from 0"


class Process:
    """A child whose output lines are collected by a thread as they come."""

    def __init__(self, name, command, environment=None):
        self.name = name
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace",
                                        env=environment)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def texts(self):
        with self.lock:
            return [logged_text(line) for line in self.lines]

    def wait_for(self, predicate, deadline):
        while time.monotonic() < deadline:
            found = [t for t in self.texts() if predicate(t)]
            if found:
                return found[0]
            if self.process.poll() is not None:
                self.reader.join(1)
                found = [t for t in self.texts() if predicate(t)]
                return found[0] if found else None
            time.sleep(0.02)
        return None

    def finish(self, deadline):
        try:
            self.process.wait(max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        self.reader.join(5)
        return self.process.returncode


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def pose_of(text, prefix):
    """The seven numbers after the prefix of a pose line."""
    return [float(v) for v in text[len(prefix):].split()[:7]]


def poses_agree(a, b):
    if len(a) != 7 or len(b) != 7:
        return False
    if any(abs(x - y) > POSE_TOLERANCE for x, y in zip(a[:3], b[:3])):
        return False
    return (all(abs(x - y) <= POSE_TOLERANCE for x, y in zip(a[3:], b[3:])) or
            all(abs(x + y) <= POSE_TOLERANCE for x, y in zip(a[3:], b[3:])))


def run_once(player, services, bundle, profile, work, through_link):
    """Runs server and clients once; answers (failures, picture path, processes)."""
    label = "lossy link" if through_link else "direct"
    failures = []
    start = time.monotonic()
    deadline = start + RUN_SECONDS
    port = free_udp_port()

    def command(name, frames, pictures=None):
        return player_command(player, bundle, frames, os.path.join(work, name), SCREEN, pictures, profile)

    def player_environment(role, name, dial_port):
        environment = dict(os.environ, VOREL_NET_ROLE=role, VOREL_NET_PORT=str(dial_port), VOREL_NET_CLIENTS="2")
        if name:
            environment["VOREL_NET_NAME"] = name
        return environment

    processes = []
    link = None
    picture = os.path.join(work, "client1-%s.png" % ("link" if through_link else "direct"))
    try:
        server = Process("server", command("server", MOST_FRAMES), player_environment("server", "", port))
        processes.append(server)
        if not server.wait_for(lambda t: t.startswith("net OnServerInitialized"), deadline):
            return ["%s: the server did not start" % label], picture, processes
        dial = port
        if through_link:
            link = Process("link", [services, "--role", "lossy", "--target-port", str(port), "--loss", "10", "--delay",
                                    "100", "--jitter", "30", "--time-limit", str(RUN_SECONDS + 10)])
            reported = link.wait_for(lambda t: t.startswith("PORT "), deadline)
            if not reported:
                return ["%s: the lossy link did not start" % label], picture, processes
            dial = int(reported.split()[1])
        client1 = Process("client1", command("client1", LAST_FRAME, {LAST_FRAME: picture}),
                          player_environment("client", "client1", dial))
        processes.append(client1)
        if not server.wait_for(lambda t: t == "net server sent the buffered call", deadline):
            failures.append("%s: the server sent no buffered call" % label)
        client2 = Process("client2", command("client2", MOST_FRAMES), player_environment("client", "client2", dial))
        processes.append(client2)
        for process in processes:
            status = process.finish(deadline)
            if status is None:
                failures.append("%s: %s still ran %d s after the start" % (label, process.name, RUN_SECONDS))
            elif status != 0:
                failures.append("%s: %s ended with status %d" % (label, process.name, status))
    finally:
        for process in processes:
            if process.process.poll() is None:
                process.process.kill()
                process.process.wait()
        if link:
            link.process.terminate()
            link.finish(time.monotonic() + 5)
    elapsed = time.monotonic() - start
    print("%s run: %.1f s" % (label, elapsed))

    kind = level_device(profile)
    for process in processes:
        if started_device(process.lines) != kind:
            failures.append("%s: %s did not start the device of kind %d" % (label, process.name, kind))
    server, client1, client2 = processes
    texts = {p.name: p.texts() for p in processes}
    for expected in ("net OnServerInitialized 0 True", "net OnPlayerConnected 1", "net OnPlayerConnected 2",
                     "net Done client1 from 1", "net Done client2 from 2", "net quits server"):
        if texts["server"].count(expected) != 1:
            failures.append("%s: the server logged \"%s\" %d times" % (label, expected, texts["server"].count(expected)))
    instances = {}
    for name in ("server", "client1", "client2"):
        lines = [t for t in texts[name] if t.startswith("net instance ")]
        if len(lines) != 1:
            failures.append("%s: %s logged %d instances" % (label, name, len(lines)))
            continue
        instances[name] = lines[0]
    if len(instances) == 3:
        ids = set(t.split(" mine ")[0] for t in instances.values())
        if len(ids) != 1 or "AllocatedID: " not in list(ids)[0]:
            failures.append("%s: the instances' view IDs differ: %s" % (label, sorted(ids)))
        if not instances["server"].endswith("mine True owner 0 from -1 stamped True"):
            failures.append("%s: the server's instance: %s" % (label, instances["server"]))
        for name in ("client1", "client2"):
            if not instances[name].endswith("mine False owner 0 from 0 stamped True"):
                failures.append("%s: %s's instance: %s" % (label, name, instances[name]))
    server_poses = [pose_of(t, "net server pose ") for t in texts["server"] if t.startswith("net server pose ")]
    for name in ("client1", "client2"):
        for expected in ("net OnConnectedToServer True Client", BUFFERED):
            if texts[name].count(expected) != 1:
                failures.append("%s: %s logged \"%s\" %d times" % (label, name, expected, texts[name].count(expected)))
        heard = [t for t in texts[name] if t.startswith("net server heard %s " % name)]
        if len(heard) != 1:
            failures.append("%s: %s logged the server's acknowledgement %d times" % (label, name, len(heard)))
        prefix = "net client pose %s " % name
        poses = [pose_of(t, prefix) for t in texts[name] if t.startswith(prefix)]
        if len(server_poses) != 1 or len(poses) != 1 or not poses_agree(server_poses[0], poses[0]):
            failures.append("%s: %s's pose %s, the server's %s" % (label, name, poses, server_poses))
    done = [int(t.split()[-1]) for t in texts["client1"] if t.startswith("net client done client1 frame ")]
    if len(done) != 1 or done[0] >= LAST_FRAME:
        failures.append("%s: the first client was not done before its last frame (%s)" % (label, done))
    print("transcript (%s):" % label)
    for process in processes:
        for text in process.texts():
            if text.startswith("net "):
                print("  %s: %s" % (process.name, text))
    if link:
        for text in link.texts():
            print("  link: %s" % text)
    return failures, picture, processes


def main():
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    (player, services, bundle, golden), profile = with_profile(arguments, 4, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for through_link in (False, True):
            run_failures, picture, processes = run_once(player, services, bundle, profile, work, through_link)
            label = "lossy link" if through_link else "direct"
            if not os.path.exists(picture):
                run_failures.append("%s: the first client wrote no picture" % label)
            elif not (write and through_link):
                # With --write-golden the direct run's picture is the golden; the lossy one is not judged.
                check_golden(picture, golden, write, run_failures, TOLERANCE, SHARE, label)
            if run_failures:
                for process in processes:
                    print("--- %s, last lines:" % process.name)
                    print("\n".join(process.lines[-25:]))
            failures += run_failures
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    if not write:
        print("networking run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
