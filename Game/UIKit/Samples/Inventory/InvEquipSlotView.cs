namespace Tarnholm.UIKit
{
    // A slot view showing one slot of an equipment set.
    public class InvEquipSlotView : InvSlotView
    {
        public InvWornGear equipmentSet;
        public InvEquipSlot slot = InvEquipSlot.None;

        public override InvItemInstance ReplaceItem(InvItemInstance item)
        {
            return equipmentSet != null ? equipmentSet.Replace(slot, item) : item;
        }

        public override InvItemInstance GetObservedItem()
        {
            return equipmentSet != null ? equipmentSet.GetItem(slot) : null;
        }
    }
}
