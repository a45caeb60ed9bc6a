using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A numbered catalog of item definitions. A definition's global identifier is the catalog
    // number in the upper 16 bits and its local id in the lower 16; a local id outside 0..65535
    // has no identifier (it would name another catalog's item).
    public class InvItemCatalog : MonoBehaviour
    {
        public List<InvItemDefinition> definitions = new List<InvItemDefinition>();
        public UISpriteAtlas iconAtlas;
        public int catalogId;

        public static List<InvItemCatalog> allCatalogs = new List<InvItemCatalog>();
        public static bool catalogsDirty = true;

        public const int kMaxLocalId = 0xFFFF;

        void OnEnable() { catalogsDirty = true; }

        void OnDisable() { catalogsDirty = true; }

        // Every active catalog of the scene, gathered again after a catalog was enabled or disabled.
        public static List<InvItemCatalog> GetAll()
        {
            if (catalogsDirty)
            {
                catalogsDirty = false;
                allCatalogs.Clear();
                foreach (InvItemCatalog catalog in Object.FindObjectsOfType<InvItemCatalog>())
                    if (catalog.enabled && catalog.gameObject.activeInHierarchy)
                        allCatalogs.Add(catalog);
            }
            return allCatalogs;
        }

        public static InvItemCatalog GetCatalog(int id)
        {
            foreach (InvItemCatalog catalog in GetAll())
                if (catalog != null && catalog.catalogId == id)
                    return catalog;
            return null;
        }

        public InvItemDefinition FindLocal(int localId)
        {
            foreach (InvItemDefinition definition in definitions)
                if (definition != null && definition.localId == localId)
                    return definition;
            return null;
        }

        public static InvItemDefinition FindDefinition(int globalId)
        {
            if (globalId < 0)
                return null;
            InvItemCatalog catalog = GetCatalog(globalId >> 16);
            return catalog != null ? catalog.FindLocal(globalId & kMaxLocalId) : null;
        }

        public static InvItemDefinition FindDefinitionByName(string name)
        {
            foreach (InvItemCatalog catalog in GetAll())
            {
                if (catalog == null)
                    continue;
                foreach (InvItemDefinition definition in catalog.definitions)
                    if (definition != null && definition.displayName == name)
                        return definition;
            }
            return null;
        }

        // -1 for a definition of no catalog, or whose local id does not fit its 16 bits.
        public static int GetGlobalId(InvItemDefinition definition)
        {
            if (definition == null)
                return -1;
            foreach (InvItemCatalog catalog in GetAll())
                if (catalog != null && catalog.definitions.Contains(definition))
                {
                    if (definition.localId < 0 || definition.localId > kMaxLocalId)
                        return -1;
                    return (catalog.catalogId << 16) | definition.localId;
                }
            return -1;
        }
    }
}
