using System.Collections.Generic;
using Tarnholm.Objects;

namespace Tarnholm
{
    /// <summary>Records object-view announcements made during a load, to replay them once it has succeeded.</summary>
    sealed class DeferredObjectViews : IObjectViewListener
    {
        readonly List<KeyValuePair<bool, WorldObject>> events = new List<KeyValuePair<bool, WorldObject>>();

        public void ObjectCreated(WorldObject worldObject)
        {
            events.Add(new KeyValuePair<bool, WorldObject>(true, worldObject));
        }

        public void ObjectUpdated(WorldObject worldObject)
        {
        }

        public void ObjectRemoved(WorldObject worldObject)
        {
            events.Add(new KeyValuePair<bool, WorldObject>(false, worldObject));
        }

        public void ReplayTo(IObjectViewListener listener)
        {
            if (listener == null)
                return;
            foreach (KeyValuePair<bool, WorldObject> e in events)
            {
                if (e.Key)
                    listener.ObjectCreated(e.Value);
                else
                    listener.ObjectRemoved(e.Value);
            }
        }
    }
}
