using System.Collections.Generic;
using Tarnholm.Objects;

namespace Tarnholm.Client
{
    // The object-view listener of a world loaded beside the current one: it keeps the new world's
    // announcements until the old world's views are gone, then hands them on and forwards from then on.
    public sealed class HeldObjectViews : IObjectViewListener
    {
        readonly List<KeyValuePair<bool, WorldObject>> held = new List<KeyValuePair<bool, WorldObject>>();
        IObjectViewListener target;

        public void ObjectCreated(WorldObject worldObject)
        {
            if (target != null)
                target.ObjectCreated(worldObject);
            else
                held.Add(new KeyValuePair<bool, WorldObject>(true, worldObject));
        }

        public void ObjectUpdated(WorldObject worldObject)
        {
            if (target != null)
                target.ObjectUpdated(worldObject);
        }

        public void ObjectRemoved(WorldObject worldObject)
        {
            if (target != null)
                target.ObjectRemoved(worldObject);
            else
                held.Add(new KeyValuePair<bool, WorldObject>(false, worldObject));
        }

        public void Release(IObjectViewListener listener)
        {
            target = listener;
            foreach (KeyValuePair<bool, WorldObject> e in held)
            {
                if (e.Key)
                    listener.ObjectCreated(e.Value);
                else
                    listener.ObjectRemoved(e.Value);
            }
            held.Clear();
        }
    }
}
