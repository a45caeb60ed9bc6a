#!/usr/bin/env python3
"""Layer state machines replayed from their rules (standard library only).

Runs the driver, rebuilds each random machine from its description, replays every update's inputs
(delta time, parameters, goto requests) through an independent float32 evaluation of the update
rules, and compares each update's result with the engine's: states, flags, transition identifier and
parameters exactly, times, blend factor and auto weight within 1e-5; every float must be finite.
"""
import math
import struct
import subprocess
import sys

GOTO = 30000
ANY = 20000


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def hexf(s):
    return float.fromhex(s)


class Transition:
    def __init__(self, parts):
        self.dest, self.duration, self.offset = int(parts[1]), hexf(parts[2]), hexf(parts[3])
        self.atomic, self.to_self, self.count = parts[4] == '1', parts[5] == '1', int(parts[6])
        self.conditions = []


# identifier -> (type, slot): floats 1, 2; ints 3, 4; bools 5, 6 (slots 0, 1); triggers 7, 8 (2, 3)
PARAMS = {1: ('f', 0), 2: ('f', 1), 3: ('i', 0), 4: ('i', 1), 5: ('b', 0), 6: ('b', 1), 7: ('t', 2), 8: ('t', 3)}


class Machine:
    def __init__(self, lines, at):
        head = lines[at].split()
        self.count, self.default, any_count = int(head[1]), int(head[2]), int(head[3])
        at += 1
        self.states = []
        for _ in range(self.count):
            p = lines[at].split()
            at += 1
            state = {'name': int(p[1]), 'path': int(p[2]), 'speed': hexf(p[3]), 'clip': hexf(p[4]), 'own': []}
            for _ in range(int(p[5])):
                t, at = self.read_transition(lines, at)
                state['own'].append(t)
            self.states.append(state)
        self.any = []
        for _ in range(any_count):
            t, at = self.read_transition(lines, at)
            self.any.append(t)
        self.end = at

    @staticmethod
    def read_transition(lines, at):
        t = Transition(lines[at].split())
        at += 1
        for _ in range(t.count):
            p = lines[at].split()
            t.conditions.append((int(p[1]), int(p[2]), hexf(p[3]), hexf(p[4])))
            at += 1
        return t, at

    def find(self, ident):
        for i, s in enumerate(self.states):
            if s['path'] == ident or s['name'] == ident:
                return i
        return -1


def crossed(e, p, c):
    if e > 1.0:
        return (True, f32(c - e)) if p < e <= c else (False, 0.0)
    fp, fc = math.fmod(p, 1.0), math.fmod(c, 1.0)
    if not fp > fc:
        return (True, f32(fc - e)) if fp < e <= fc else (False, 0.0)
    if f32(fp - 1.0) < e <= fc:
        return True, f32(fc - e)
    if fp < e <= f32(fc + 1.0):
        return True, f32(f32(fc + 1.0) - e)
    return False, 0.0


def holds(cond, params, time, previous):
    mode, ident, threshold, exit_time = cond
    if mode == 5:
        return crossed(exit_time, previous, time)
    if mode == 0 or mode > 7 or ident not in PARAMS:
        return False, 0.0
    kind, slot = PARAMS[ident]
    if mode in (1, 2):
        value = params['b'][slot] if slot < 4 else None  # bools and triggers share the bool part
        return (value == (mode == 1)), 0.0
    if mode in (6, 7):
        if slot >= 2:
            return False, 0.0
        return ((float(params['i'][slot]) == threshold) == (mode == 6)), 0.0
    if kind == 'i':
        value = float(params['i'][slot])
    elif kind == 'f':
        value = params['f'][slot]
    else:
        return False, 0.0
    return (value > threshold if mode == 3 else value < threshold), 0.0


def conditions(t, params, time, previous):
    if not t.conditions:
        return False, 0.0
    overshoot = 0.0
    for cond in t.conditions:
        ok, o = holds(cond, params, time, previous)
        if not ok:
            return False, 0.0
        if cond[0] == 5:
            overshoot = o
    return True, overshoot


class Player:
    def __init__(self, machine):
        self.m = machine
        self.prev = [0.0] * machine.count
        self.dur = [0.0] * machine.count
        self.current, self.next, self.in_t, self.tid = machine.default, 0, False, 0
        self.ttime = self.tdur = self.toff = 0.0
        self.interrupted = self.active_goto = False
        self.goto = [0, 0.0, 0.0, 0.0, 0.0]  # id, normalized, duration, time, offset seconds
        self.auto = 0.0

    def evaluate_state(self, index, dt):
        s = self.m.states[index]
        blended = s['clip']
        speed = abs(s['speed'])
        d = f32(blended / speed) if speed > 0.0 else blended
        self.dur[index] = d
        divisor = d if d != 0.0 else 1.0
        advance = f32(dt / divisor) if speed > 0.0 else 0.0
        if self.active_goto and self.goto[0] == 0:
            offset = f32(self.goto[4] / divisor) if speed > 0.0 else 0.0
            t = f32(self.goto[1] + offset)
            self.active_goto = False
            self.goto[4] = 0.0
            self.prev[index] = t
            return t, f32(t - advance)
        t = f32(self.prev[index] + advance)
        previous = self.prev[index]
        self.prev[index] = t
        return t, previous

    def transition(self, state, tid):
        if tid < ANY:
            own = self.m.states[state]['own']
            return own[tid] if tid < len(own) else None
        if tid < GOTO:
            return self.m.any[tid - ANY] if tid - ANY < len(self.m.any) else None
        return None

    def update(self, dt, params):
        n = self.m.count
        left_time, left_prev = self.evaluate_state(self.current, dt)
        result = {'left': (left_time, left_prev), 'right': (0.0, 0.0), 'rightDuration': None, 'blend': 0.0,
                  'rightCount': 0}
        running = self.transition(self.current, self.tid) if self.in_t else None
        self.auto = 1.0
        overshoot, started = 0.0, False
        if self.active_goto:
            target = self.m.find(self.goto[0])
            if target >= 0:
                self.active_goto = False
                self.interrupted = self.in_t
                self.in_t, self.next, self.tid = True, target, GOTO
                self.tdur, self.toff, self.ttime = self.goto[2], self.goto[1], self.goto[3]
                self.prev[target] = f32(self.goto[3] + self.goto[1])
                started = True
        if not started and self.tid != GOTO and not (running and running.atomic) and \
                not (self.in_t and self.tid > GOTO):
            any_count, own_count = len(self.m.any), len(self.m.states[self.current]['own'])
            if self.in_t:
                if self.tid < ANY:
                    own_count = min(own_count, self.tid)
                else:
                    any_count, own_count = min(any_count, self.tid - ANY), 0
            candidates = [(t, ANY + i) for i, t in enumerate(self.m.any[:any_count])] + \
                         [(t, i) for i, t in enumerate(self.m.states[self.current]['own'][:own_count])]
            for t, tid in candidates:
                if t.dest >= n:
                    continue
                ok, o = conditions(t, params, left_time, left_prev)
                if not ok or (not t.to_self and t.dest == self.current):
                    continue
                self.interrupted = self.in_t
                self.in_t, self.next, self.tid = True, t.dest, tid
                self.tdur, self.toff, self.ttime = t.duration, t.offset, 0.0
                overshoot = o
                self.active_goto = True
                self.goto[0], self.goto[1] = 0, self.toff
                self.goto[4] = f32(overshoot * self.dur[self.current])
                break
        if not self.in_t:
            return result
        cur = self.dur[self.current] if self.dur[self.current] != 0.0 else 1.0
        advance = 1.0 if self.tdur == 0.0 else f32(f32(f32(dt / cur) - overshoot) / self.tdur)
        self.ttime = f32(self.ttime + advance)
        blend = min(1.0, max(0.0, self.ttime))
        result['right'] = self.evaluate_state(self.next, dt)
        result['rightDuration'] = self.dur[self.next]
        result['rightCount'] = 1
        result['blend'] = blend
        if self.ttime >= 1.0:
            done = self.transition(self.current, self.tid)
            if done:
                for mode, ident, _, _ in done.conditions:
                    if mode == 1 and ident in PARAMS and PARAMS[ident][0] == 't':
                        params['b'][PARAMS[ident][1]] = False
            self.in_t, self.tid, self.ttime, self.tdur, self.toff, self.interrupted = False, 0, 0.0, 0.0, 0.0, False
            self.current = self.next
            result['blend'] = 1.0
        return result


def main():
    driver = sys.argv[1]
    machines, updates = sys.argv[2] if len(sys.argv) > 2 else '1000', sys.argv[3] if len(sys.argv) > 3 else '300'
    lines = subprocess.run([driver, machines, updates], check=True, capture_output=True, text=True).stdout.splitlines()
    at, failures, checked, machine_count = 0, 0, 0, 0
    while at < len(lines):
        machine = Machine(lines, at)
        at = machine.end
        player = Player(machine)
        machine_count += 1
        diverged = False
        while at < len(lines) and lines[at].startswith('U'):
            u, r = lines[at].split(), lines[at + 1].split()
            at += 2
            if diverged:
                continue
            dt = hexf(u[1])
            if u[2] == '1':
                player.goto = [int(u[3]), hexf(u[4]), hexf(u[5]), hexf(u[6]), 0.0]
                player.active_goto = True
            params = {'b': [u[7 + i] == '1' for i in range(4)], 'i': [int(u[11]), int(u[12])],
                      'f': [hexf(u[13]), hexf(u[14])]}
            res = player.update(dt, params)
            got = [hexf(v) if i in (4, 5, 6, 7, 8, 9, 16, 19, 20) else int(v) for i, v in enumerate(r[1:])]
            expected_auto = 1.0
            if player.in_t or res['rightCount']:
                expected_auto = 1.0  # both sides fill the one motion set
            want_exact = [player.current, player.next if player.in_t or res['rightCount'] else got[1],
                          int(player.in_t), player.tid, int(player.active_goto), int(player.interrupted)] + \
                         [int(b) for b in params['b']] + [1, res['rightCount']]
            have_exact = [got[0], got[1], got[2], got[3], got[10], got[11]] + got[12:16] + [got[17], got[18]]
            want_near = [player.ttime, res['blend'], res['left'][0], res['left'][1], expected_auto]
            have_near = [got[4], got[5], got[6], got[7], got[16]]
            if res['rightCount']:
                want_near += [res['right'][0], res['right'][1], res['rightDuration']]
                have_near += [got[8], got[9], got[20]]
            checked += 1
            bad = want_exact != have_exact or any(not math.isfinite(h) or abs(w - h) > 1e-5 * max(1.0, abs(w))
                                                  for w, h in zip(want_near, have_near))
            bad = bad or not all(math.isfinite(v) for v in got if isinstance(v, float))
            if bad:
                failures += 1
                diverged = True
                if failures <= 5:
                    print(f'machine {machine_count - 1}: update differs\n  rules  {want_exact} {want_near}\n'
                          f'  engine {have_exact} {have_near}')
    print(f'{machine_count} machines, {checked} updates compared, {failures} machines differ')
    return 1 if failures or machine_count == 0 else 0


if __name__ == '__main__':
    sys.exit(main())
