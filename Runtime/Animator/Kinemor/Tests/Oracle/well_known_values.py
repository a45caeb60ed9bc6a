#!/usr/bin/env python3
"""Writes WellKnownValueTable.inc: the animator's well-known value names in their fixed order with
zlib's CRC-32 of each name, the table the identifier tests hold the engine's table to.
--check FILE fails when FILE differs from what this script writes."""
import sys
import zlib

NAMES = [
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin",
    "MinMax", "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA",
    "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem",
    "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX",
    "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime",
    "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime",
    "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX",
    "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt",
    "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ",
    "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ",
    "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX",
    "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ",
    "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
]


def table():
    assert len(NAMES) == 103
    lines = ["// Written by well_known_values.py: {name, zlib CRC-32 of the name} in table order."]
    for name in NAMES:
        lines.append('{"%s", 0x%08Xu},' % (name, zlib.crc32(name.encode()) & 0xFFFFFFFF))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            sys.exit(0 if f.read() == table() else "WellKnownValueTable.inc is out of date")
    sys.stdout.write(table())
