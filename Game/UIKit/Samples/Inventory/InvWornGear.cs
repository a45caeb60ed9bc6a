using VorelEngine;

namespace Tarnholm.UIKit
{
    // The eight equipment slots of a character (slot s is element s - 1) and the sockets among its
    // children that show the worn items' models.
    public class InvWornGear : MonoBehaviour
    {
        public const int kSlotCount = 8;

        public InvItemInstance[] equippedItems;
        public InvAttachSocket[] sockets;

        static bool IsSlot(InvEquipSlot slot) { return slot >= (InvEquipSlot)1 && (int)slot <= kSlotCount; }

        // The item that was in the slot. Slot 0, or a slot outside 1..8, takes nothing: the item comes
        // back with a warning. An item made for another slot is refused and comes back.
        public InvItemInstance Replace(InvEquipSlot slot, InvItemInstance item)
        {
            InvItemDefinition d = item != null ? item.GetDefinition() : null;
            if (!IsSlot(slot))
            {
                if (item != null)
                    Debug.LogWarning("InvWornGear: can't equip \"" + item.GetName() + "\" (id " + item.definitionId +
                                     ") into slot " + (int)slot, this);
                return item;
            }
            if (d != null && d.equipSlot != slot)
                return item;
            if (equippedItems == null || equippedItems.Length < kSlotCount)
                System.Array.Resize(ref equippedItems, kSlotCount);
            InvItemInstance previous = equippedItems[(int)slot - 1];
            equippedItems[(int)slot - 1] = item;
            if (sockets == null)
                sockets = GetComponentsInChildren<InvAttachSocket>();
            foreach (InvAttachSocket socket in sockets)
            {
                if (socket == null || socket.socketSlot != slot)
                    continue;
                GameObject attached = socket.Attach(d != null ? d.attachmentPrefab : null);
                if (d != null && attached != null)
                {
                    Renderer renderer = attached.GetComponent<Renderer>();
                    if (renderer != null)
                        renderer.material.color = d.tint;
                }
            }
            return previous;
        }

        public InvItemInstance Equip(InvItemInstance item)
        {
            if (item == null)
                return null;
            InvItemDefinition d = item.GetDefinition();
            if (d == null)
            {
                Debug.LogWarning("InvWornGear: can't equip item id " + item.definitionId + ": no catalog defines it", this);
                return item;
            }
            return Replace(d.equipSlot, item);
        }

        public InvItemInstance Unequip(InvItemInstance item)
        {
            if (item == null)
                return null;
            InvItemDefinition d = item.GetDefinition();
            return d != null ? Replace(d.equipSlot, null) : item;
        }

        public InvItemInstance Unequip(InvEquipSlot slot) { return Replace(slot, null); }

        public bool HasEquipped(InvItemInstance item)
        {
            if (equippedItems != null)
                foreach (InvItemInstance equipped in equippedItems)
                    if (equipped == item && item != null)
                        return true;
            return false;
        }

        public bool HasEquipped(InvEquipSlot slot)
        {
            if (equippedItems != null)
                foreach (InvItemInstance equipped in equippedItems)
                {
                    if (equipped == null)
                        continue;
                    InvItemDefinition d = equipped.GetDefinition();
                    if (d != null && d.equipSlot == slot)
                        return true;
                }
            return false;
        }

        public InvItemInstance GetItem(InvEquipSlot slot)
        {
            if (!IsSlot(slot) || equippedItems == null || (int)slot > equippedItems.Length)
                return null;
            return equippedItems[(int)slot - 1];
        }
    }
}
