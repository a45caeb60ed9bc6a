#!/usr/bin/env python3
"""Runs the library include check on small trees: the physics kit's own sources may include Bullet,
the audio kit's .cpp files SDL's audio header and Vorbis; a public Nx*.h header, an audio kit header
or any file elsewhere may not, and the offending file and line are named."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_bullet_includes.py")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


class BulletIncludeCheckTest(unittest.TestCase):
    def test_the_kits_sources_may_include_bullet(self):
        code, _ = run({
            "Platform/PhysicsKit/KitBullet.h": "#include <btBulletDynamicsCommon.h>\n",
            "Platform/PhysicsKit/KitScene.cpp": "#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>\n",
            "Platform/PhysicsKit/Tests/KitTests.cpp": "#include <LinearMath/btVector3.h>\n",
            "Runtime/Physics/Module.cpp": '#include "Platform/PhysicsKit/NxPhysics.h"\n',
        })
        self.assertEqual(code, 0)

    def test_every_include_elsewhere_fails(self):
        cases = {
            "Runtime/Physics/Module.cpp": "#include <btBulletCollisionCommon.h>\n",
            "Runtime/Physics/Rays.h": '#include "BulletCollision/CollisionShapes/btBoxShape.h"\n',
            "Classes/Game.cpp": "  #  include <LinearMath/btScalar.h>\n",
            "Platform/PhysicsKit/NxScene.h": "#include <BulletDynamics/Dynamics/btRigidBody.h>\n",
        }
        for path, text in cases.items():
            code, err = run({path: "// a file\n" + text})
            self.assertEqual(code, 1, path)
            self.assertIn(path + ":2:", err)

    def test_the_audio_kits_sources_may_include_sdl_audio_and_vorbis(self):
        code, _ = run({
            "Platform/AudioKit/KitOutput.cpp": "#include <SDL.h>\n#include <SDL_audio.h>\n",
            "Platform/AudioKit/KitVorbis.cpp": "#include <vorbis/vorbisfile.h>\n",
            "Platform/AudioKit/Tests/VorbisEncoder.cpp": "#include <vorbis/vorbisenc.h>\n#include <ogg/ogg.h>\n",
            "Platform/GameController/SDLGameControllers.cpp": "#include <SDL2/SDL.h>\n",
            "Runtime/Audio/AudioManager.cpp": '#include "Platform/AudioKit/AudioKit.h"\n',
        })
        self.assertEqual(code, 0)

    def test_sdl_audio_and_vorbis_elsewhere_fail(self):
        cases = {
            "Runtime/Audio/AudioClip.cpp": "#include <vorbis/codec.h>\n",
            "Runtime/Audio/AudioSource.h": '#include "ogg/ogg.h"\n',
            "Platform/GameController/Pads.cpp": "#include <SDL2/SDL_audio.h>\n",
            "Platform/AudioKit/AudioKit.h": "#include <SDL.h>\n",
            "Platform/AudioKit/KitInternal.h": "#include <vorbis/vorbisfile.h>\n",
        }
        for path, text in cases.items():
            code, err = run({path: "// a file\n" + text})
            self.assertEqual(code, 1, path)
            self.assertIn(path + ":2:", err)

    def test_the_network_kits_sources_may_include_enet(self):
        code, _ = run({
            "Platform/NetworkKit/KitPeer.cpp": "#include <enet/enet.h>\n",
            "Platform/NetworkKit/Tests/KitHostileTests.cpp": "#include <enet/enet.h>\n",
            "Platform/NetworkKit/Benchmarks/KitBenchmarks.cpp": '#include "enet/enet.h"\n',
            "Runtime/Networking/DeltaStatePacker.cpp": '#include "Platform/NetworkKit/BitStream.h"\n',
        })
        self.assertEqual(code, 0)

    def test_enet_elsewhere_or_in_a_kit_header_fails(self):
        cases = {
            "Runtime/Networking/NetworkViewID.cpp": "#include <enet/enet.h>\n",
            "Platform/NetworkKit/RakPeerInterface.h": "#include <enet/enet.h>\n",
            "Platform/NetworkKit/TestSupport/LossyRelay.h": '#include "enet/types.h"\n',
            "Classes/Game.cpp": "  # include <enet/protocol.h>\n",
        }
        for path, text in cases.items():
            code, err = run({path: "// a file\n" + text})
            self.assertEqual(code, 1, path)
            self.assertIn(path + ":2:", err)

    def test_the_2d_modules_sources_may_include_box2d(self):
        code, _ = run({
            "Runtime/Physics2D/Physics2DManager.cpp": "#include <box2d/box2d.h>\n",
            "Runtime/Physics2D/Rigidbody2D.cpp": '#include "box2d/b2_body.h"\n',
            "Runtime/Physics2D/Tests/Rigidbody2DTests.cpp": "#include <box2d/b2_world.h>\n",
            "Runtime/Physics2D/Benchmarks/StepBenchmarks.cpp": "#include <b2_world.h>\n",
            "Runtime/Physics2D/Physics2DManager.h": "class b2World;\n",
        })
        self.assertEqual(code, 0)

    def test_box2d_elsewhere_or_in_a_module_header_fails(self):
        cases = {
            "Runtime/Physics2D/Physics2DManager.h": "#include <box2d/b2_world.h>\n",
            "Runtime/Physics2D/Tests/Physics2DTestSupport.h": '#include "box2d/box2d.h"\n',
            "Runtime/Physics/Rigidbody.cpp": "#include <box2d/b2_body.h>\n",
            "Runtime/ScriptBindings/Physics2DBindings.cpp": " # include <b2_math.h>\n",
        }
        for path, text in cases.items():
            code, err = run({path: "// a file\n" + text})
            self.assertEqual(code, 1, path)
            self.assertIn(path + ":2:", err)
            self.assertIn("Box2D", err)


if __name__ == "__main__":
    unittest.main()
