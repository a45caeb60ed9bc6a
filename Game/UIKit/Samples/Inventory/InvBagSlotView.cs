namespace Tarnholm.UIKit
{
    // A slot view showing one slot of a bag (the bag sets both fields when it lays its cells out).
    public class InvBagSlotView : InvSlotView
    {
        public InvBag bag;
        public int slotIndex;

        public override InvItemInstance ReplaceItem(InvItemInstance item)
        {
            return bag != null ? bag.Replace(slotIndex, item) : item;
        }

        public override InvItemInstance GetObservedItem()
        {
            return bag != null ? bag.GetItem(slotIndex) : null;
        }
    }
}
