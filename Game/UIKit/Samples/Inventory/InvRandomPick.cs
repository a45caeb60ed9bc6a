using VorelEngine;

namespace Tarnholm.UIKit
{
    // Equips a random item of the first catalog, of a random quality and level, on every click.
    public class InvRandomPick : MonoBehaviour
    {
        public InvWornGear equipmentSet;

        public void Clicked()
        {
            if (equipmentSet == null)
                return;
            var catalogs = InvItemCatalog.GetAll();
            if (catalogs.Count == 0 || catalogs[0] == null || catalogs[0].definitions.Count == 0)
                return;
            InvItemCatalog catalog = catalogs[0];
            InvItemDefinition d = catalog.definitions[Random.Range(0, catalog.definitions.Count)];
            if (d != null)
                equipmentSet.Equip(MakeRandom(InvItemCatalog.GetGlobalId(d), d));
        }

        // An instance of quality 0..11 and a level in the definition's range.
        public static InvItemInstance MakeRandom(int id, InvItemDefinition d)
        {
            var item = new InvItemInstance(id, d);
            item.quality = (InvQuality)Random.Range(0, 12);
            item.itemLevel = UITools.RandomRangeInclusive(d.minLevel, d.maxLevel);
            return item;
        }
    }
}
