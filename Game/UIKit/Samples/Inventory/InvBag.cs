using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A bag of numbered slots, laid out at start as a grid of cells made from the slot template,
    // row by row, with the background scaled to cover them.
    public class InvBag : MonoBehaviour
    {
        public GameObject slotTemplate;
        public UIWidget backdropWidget;
        public List<InvItemInstance> contents = new List<InvItemInstance>();
        public int capacity = 8;
        public int rowCount = 4;
        public int columnCount = 4;
        public int cellSize = 128;
        public int margin = 10;

        public List<InvItemInstance> GetContents()
        {
            if (contents == null)
                contents = new List<InvItemInstance>();
            while (contents.Count < capacity)
                contents.Add(null);
            return contents;
        }

        // Null for an index outside the contents (a negative one too).
        public InvItemInstance GetItem(int index)
        {
            return contents != null && index >= 0 && index < contents.Count ? contents[index] : null;
        }

        // The item that was at the index; an index outside 0..capacity - 1 takes nothing and gives
        // the item back.
        public InvItemInstance Replace(int index, InvItemInstance item)
        {
            if (index < 0 || index >= capacity)
                return item;
            List<InvItemInstance> all = GetContents();
            InvItemInstance previous = all[index];
            all[index] = item;
            return previous;
        }

        void Start() { Layout(); }

        public void Layout()
        {
            if (slotTemplate == null)
                return;
            int index = 0;
            var bounds = new Bounds(Vector3.zero, Vector3.zero);
            for (int row = 0; row < rowCount && index < capacity; ++row)
                for (int column = 0; column < columnCount && index < capacity; ++column, ++index)
                {
                    GameObject cell = UITools.AddChildFromPrefab(gameObject, slotTemplate);
                    if (cell == null)
                        return;
                    cell.transform.localPosition = new Vector3(margin + (column + 0.5f) * cellSize,
                                                               -margin - (row + 0.5f) * cellSize, 0f);
                    var view = cell.GetComponent<InvBagSlotView>();
                    if (view != null)
                    {
                        view.bag = this;
                        view.slotIndex = index;
                    }
                    bounds.Encapsulate(new Vector3(2 * margin + (column + 1) * cellSize,
                                                   -2 * margin - (row + 1) * cellSize, 0f));
                }
            if (backdropWidget != null)
                backdropWidget.transform.localScale = bounds.size;
        }
    }
}
