using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The behaviours' rows of the kit's benchmarks: one frame's work of 100 tweens and of 100
    // springs, each beside a plain loop that does the same arithmetic and the same writes.
    public static class UIBehaviourBenchmarks
    {
        const int kCount = 100;

        static Transform[] MakeObjects(GameObject root)
        {
            var transforms = new Transform[kCount];
            for (int i = 0; i < kCount; ++i)
            {
                var child = new GameObject("B" + i);
                child.transform.parent = root.transform;
                transforms[i] = child.transform;
            }
            return transforms;
        }

        static void TweenRow()
        {
            var root = new GameObject("Bench tweens");
            Transform[] transforms = MakeObjects(root);
            var tweens = new UIPositionTween[kCount];
            for (int i = 0; i < kCount; ++i)
            {
                tweens[i] = UIPositionTween.Begin(transforms[i].gameObject, 2f, new Vector3(i, 10f, 0f));
                tweens[i].repeatMode = UITweenRepeat.Restart;
                tweens[i].easing = UITweenEasing.SineInOut;
            }
            TestCalls.RunPlayerLoopFrames(3);
            double measured = UIKitBenchmarks.Measure(2000, () =>
            {
                for (int i = 0; i < kCount; ++i)
                    tweens[i].Tick();
            });
            AnimationCurve curve = UIPropertyTween.MakeDefaultCurve();
            Vector3 start = Vector3.zero;
            float p = 0.3f;
            double reference = UIKitBenchmarks.Measure(2000, () =>
            {
                p += 0.0001f;
                for (int i = 0; i < kCount; ++i)
                {
                    float v = p - Mathf.Sin(p * 6.2831855f) / 6.2831855f;
                    float h = curve.Evaluate(v);
                    transforms[i].localPosition = start * (1f - h) + new Vector3(i, 10f, 0f) * h;
                }
            });
            UIKitBenchmarks.Row("100 position tweens, SineInOut, one frame", measured,
                                "curve and localPosition loop", reference, 1.3);
            Object.DestroyImmediate(root);
        }

        static void SpringRow()
        {
            var root = new GameObject("Bench springs");
            Transform[] transforms = MakeObjects(root);
            var springs = new UIPanelSpring[kCount];
            for (int i = 0; i < kCount; ++i)
            {
                springs[i] = UIPanelSpring.Begin(transforms[i].gameObject, new Vector3(1e6f, i, 0f), 0.001f);
                springs[i].useRealTime = true;
            }
            TestCalls.RunPlayerLoopFrames(3);
            LifecycleCalls.UseFakeRealTime(true, 100.0, 0.016);
            TestCalls.RunPlayerLoopFrames(2);
            double measured = UIKitBenchmarks.Measure(2000, () =>
            {
                for (int i = 0; i < kCount; ++i)
                    springs[i].Tick();
            });
            float dt = UIRealTime.GetDeltaTime();
            double reference = UIKitBenchmarks.Measure(2000, () =>
            {
                for (int i = 0; i < kCount; ++i)
                {
                    Transform t = transforms[i];
                    t.localPosition = UIMath.SpringLerpVector3(t.localPosition, new Vector3(1e6f, i, 0f), 0.001f, dt);
                }
            });
            LifecycleCalls.UseFakeRealTime(false, 0, 0);
            UIKitBenchmarks.Row("100 panel springs, one 16 ms frame", measured,
                                "SpringLerpVector3 and localPosition loop", reference, 1.3);
            Object.DestroyImmediate(root);
        }

        public static void Run()
        {
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIRealTime", UIRealTime.kExecutionOrder);
            TweenRow();
            SpringRow();
        }
    }
}
