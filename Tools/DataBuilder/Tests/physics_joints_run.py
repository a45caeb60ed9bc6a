#!/usr/bin/env python3
"""Runs vorel-player headless over the joints bundle and checks the bridge, the chain and the crate.

usage: physics_joints_run.py <vorel-player> <joints bundle> [<device profile>]
The run is "-batchmode -virtual-clock -frames 400" and must end with status 0. At frame 400 the
bridge's logged hinge angle must equal its upper limit within 1 degree and the chain's lower end
must hang 20 x 0.5 m below the anchor (-6, 8) within 5%; the crate, pushed down with 500 N at frame
200, must log "OnJointBreak" exactly once. Prints "joints run checked" when all of that holds.
"""
import sys

from play import finish, play_command_line

ANCHOR_Y = 8.0
CHAIN_LENGTH = 20 * 0.5


def main():
    run = play_command_line(__doc__, 400)
    texts, failures = run.texts, run.failures
    bridge = [t.split() for t in texts if t.startswith("bridge ")]
    if len(bridge) != 1 or len(bridge[0]) != 3:
        failures.append("no bridge angle logged (%s)" % bridge)
    else:
        angle, upper = float(bridge[0][1]), float(bridge[0][2])
        print("bridge: %.3f degrees, upper limit %.3f" % (angle, upper))
        if abs(angle - upper) > 1.0:
            failures.append("bridge at %.3f degrees, expected its upper limit %.3f +/- 1" % (angle, upper))
    chain = [t.split() for t in texts if t.startswith("chain ")]
    if len(chain) != 1 or len(chain[0]) != 3:
        failures.append("no chain end logged (%s)" % chain)
    else:
        below = ANCHOR_Y - float(chain[0][2])
        print("chain: end %.4f below the anchor, analytic %.4f" % (below, CHAIN_LENGTH))
        if abs(below - CHAIN_LENGTH) > 0.05 * CHAIN_LENGTH:
            failures.append("chain end %.4f below the anchor, expected %.4f +/- 5%%" % (below, CHAIN_LENGTH))
    breaks = [t for t in texts if t.startswith("OnJointBreak ")]
    print("breaks: %s" % breaks)
    if len(breaks) != 1 or not breaks[0].startswith("OnJointBreak Crate "):
        failures.append("expected one OnJointBreak of the crate, got %s" % breaks)
    return finish(failures, run.lines, "joints run checked")


if __name__ == "__main__":
    sys.exit(main())
