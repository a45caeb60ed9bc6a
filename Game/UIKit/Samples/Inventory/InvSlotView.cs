using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A slot on screen showing one item (icon, name, quality colour, tooltip). A click or a drag
    // picks its item up onto the pointer's cursor icon; a click or a drop with an item carried puts
    // that item in and takes up whatever was there.
    public abstract class InvSlotView : MonoBehaviour
    {
        public const string kLevelCaption = "Level ";
        public const string kColorEnd = "[-]";

        public UISpriteWidget iconSprite;
        public UIWidget backdropWidget;
        public UILabelWidget nameLabel;
        public AudioClip pickSound;
        public AudioClip placeSound;
        public AudioClip refuseSound;
        [System.NonSerialized] public InvItemInstance shownItem;
        public string emptyText = "";

        public static InvItemInstance carriedItem;

        // Stores the item and returns the one it replaced (the item itself when refused).
        public abstract InvItemInstance ReplaceItem(InvItemInstance item);

        public abstract InvItemInstance GetObservedItem();

        // The label's text before any item is shown is what an empty slot shows, unless set.
        void Start()
        {
            if (string.IsNullOrEmpty(emptyText) && nameLabel != null)
                emptyText = nameLabel.text;
        }

        void Update() { Refresh(); }

        // Shows the observed item when it is another than the one on display.
        public void Refresh()
        {
            InvItemInstance item = GetObservedItem();
            if (item == shownItem)
                return;
            shownItem = item;
            InvItemDefinition d = item != null ? item.GetDefinition() : null;
            if (nameLabel != null)
            {
                if (item == null)
                {
                    if (string.IsNullOrEmpty(emptyText))
                        emptyText = nameLabel.text;
                    nameLabel.SetText(emptyText);
                }
                else
                    nameLabel.SetText(item.GetName());
            }
            if (iconSprite != null)
            {
                if (d == null || d.iconAtlas == null)
                    iconSprite.enabled = false;
                else
                {
                    iconSprite.SetAtlas(d.iconAtlas);
                    iconSprite.SetSpriteName(d.iconSpriteName);
                    iconSprite.enabled = true;
                    iconSprite.SnapToPixels();
                }
            }
            if (backdropWidget != null)
                backdropWidget.SetColor(item != null ? item.GetQualityColor() : Color.white);
        }

        public void Clicked()
        {
            if (carriedItem != null)
            {
                Dropped(null);
                return;
            }
            if (GetObservedItem() == null)
                return;
            carriedItem = ReplaceItem(null);
            if (carriedItem != null)
                UITools.PlaySound(pickSound);
            UpdateCursor();
        }

        public void DragBegan()
        {
            if (carriedItem != null || GetObservedItem() == null)
                return;
            if (UICamera.activePointer != null)
                UICamera.activePointer.clickPolicy = UIClickPolicy.ClickIfStill;
            carriedItem = ReplaceItem(null);
            UITools.PlaySound(pickSound);
            UpdateCursor();
        }

        // The dropped object is not looked at: what lands is the carried item.
        public void Dropped(GameObject dropped)
        {
            InvItemInstance carried = carriedItem;
            InvItemInstance taken = ReplaceItem(carried);
            if (taken != null && taken == carried)
                UITools.PlaySound(refuseSound);
            else if (taken != null)
                UITools.PlaySound(pickSound);
            else if (carried != null)
                UITools.PlaySound(placeSound);
            carriedItem = taken;
            UpdateCursor();
        }

        static void UpdateCursor()
        {
            InvItemDefinition d = carriedItem != null ? carriedItem.GetDefinition() : null;
            if (d != null)
                InvCursorIcon.Show(d.iconAtlas, d.iconSpriteName);
            else
                InvCursorIcon.Clear();
        }

        public void TooltipRequested(bool show)
        {
            InvItemInstance item = show ? GetObservedItem() : null;
            InvItemDefinition d = item != null ? item.GetDefinition() : null;
            UIHintBox.ShowHint(d != null ? TooltipText(item, d) : null);
        }

        // "[RRGGBB]name[-]", then the level and slot, one line per stat, then the description.
        public static string TooltipText(InvItemInstance item, InvItemDefinition d)
        {
            var text = new StringBuilder();
            text.Append('[').Append(UITextLayout.FormatHexColor(item.GetQualityColor())).Append(']');
            text.Append(item.GetName()).Append(kColorEnd).Append('\n');
            text.Append(kLevelCaption).Append(item.itemLevel).Append(' ').Append(d.equipSlot);
            foreach (InvItemStat stat in item.CalculateStats())
            {
                text.Append('\n').Append(stat.amount < 0 ? "" : "+").Append(stat.amount);
                if (stat.modifier == InvStatModifier.Percent)
                    text.Append('%');
                text.Append(' ').Append(InvItemStat.GetName(stat.statId));
            }
            if (!string.IsNullOrEmpty(d.description))
                text.Append("\n\n").Append(d.description);
            return text.ToString();
        }
    }
}
