using VorelEngine;

namespace Tarnholm.UIKit
{
    // Equips the listed items, each of a random quality and level, at start, then removes itself.
    public class InvRandomLoadout : MonoBehaviour
    {
        public int[] definitionIds;

        void Start()
        {
            InvWornGear gear = UITools.GetOrAddComponent<InvWornGear>(gameObject);
            if (definitionIds != null)
                foreach (int id in definitionIds)
                {
                    InvItemDefinition d = InvItemCatalog.FindDefinition(id);
                    if (d == null)
                    {
                        Debug.LogWarning("InvRandomLoadout: no item definition has the id " + id, this);
                        continue;
                    }
                    gear.Equip(InvRandomPick.MakeRandom(id, d));
                }
            UITools.DestroyObject(this);
        }
    }
}
