using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UIBindingDirection
    {
        SourceToTarget = 0,
        TargetToSource = 1,
        BothWays = 2,
    }

    public enum UIBindingUpdate
    {
        WhenStarted = 0,
        OnUpdate = 1,
        OnLateUpdate = 2,
        OnFixedUpdate = 3,
    }

    // Copies a value between two component members at a chosen point of the frame: once at
    // "Start" (then the binding disables itself), or every "Update", "LateUpdate" or "FixedUpdate".
    // Configured in scene data.
    public class UIPropertyBinding : MonoBehaviour
    {
        public UIPropertyReference sourceRef;
        public UIPropertyReference targetRef;
        // The value last copied both ways.
        [NonSerialized] public object lastValue;
        public UIBindingDirection direction = UIBindingDirection.SourceToTarget;
        public UIBindingUpdate updateTime = UIBindingUpdate.OnUpdate;
        public bool editorUpdate = true;

        void Start()
        {
            Transfer();
            if (updateTime == UIBindingUpdate.WhenStarted)
                enabled = false;
        }

        void Update()
        {
            if (updateTime == UIBindingUpdate.OnUpdate)
                Transfer();
        }

        void LateUpdate()
        {
            if (updateTime == UIBindingUpdate.OnLateUpdate)
                Transfer();
        }

        void FixedUpdate()
        {
            if (updateTime == UIBindingUpdate.OnFixedUpdate)
                Transfer();
        }

        // Member names may have changed: both references resolve anew.
        void OnValidate()
        {
            if (sourceRef != null)
                sourceRef.Forget();
            if (targetRef != null)
                targetRef.Forget();
        }

        // Both ways: only between members of one type; the side whose value changed since the last
        // copy is copied to the other, the source when both changed.
        public void Transfer()
        {
            if (sourceRef == null || targetRef == null || !sourceRef.IsValid() || !targetRef.IsValid())
                return;
            switch (direction)
            {
                case UIBindingDirection.SourceToTarget:
                    targetRef.SetValue(sourceRef.GetValue());
                    break;
                case UIBindingDirection.TargetToSource:
                    sourceRef.SetValue(targetRef.GetValue());
                    break;
                case UIBindingDirection.BothWays:
                    if (sourceRef.GetMemberType() != targetRef.GetMemberType())
                        return;
                    object source = sourceRef.GetValue();
                    if (lastValue == null || !lastValue.Equals(source))
                    {
                        lastValue = source;
                        targetRef.SetValue(source);
                        return;
                    }
                    object target = targetRef.GetValue();
                    if (!lastValue.Equals(target))
                    {
                        lastValue = target;
                        sourceRef.SetValue(target);
                    }
                    break;
            }
        }
    }
}
