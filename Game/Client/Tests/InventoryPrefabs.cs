using Tarnholm.UIKit;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    // The tile picker's screen and entry as the game's prefabs hold them, under an (inactive) holder:
    // the screen with its three pages, three tabs with a label each and the close button; the entry
    // a push button with its icon, name and count.
    public static class InventoryPrefabs
    {
        public static void Make(GameObject holder, out GameObject screen, out GameObject entry)
        {
            screen = UITools.AddChild(holder);
            screen.name = "Inventory prefab";
            foreach (string page in GameLiterals.PageNames)
                UITools.AddChild(screen).name = page;
            foreach (string tab in GameLiterals.TabNames)
            {
                GameObject t = UITools.AddChild(screen);
                t.name = tab;
                t.AddComponent<UIPushButton>();
                UITools.AddChild(t).AddComponent<UILabelWidget>();
            }
            GameObject close = UITools.AddChild(screen);
            close.name = GameLiterals.CloseButtonName;
            close.AddComponent<UIPushButton>();
            entry = UITools.AddChild(holder);
            entry.name = "Entry prefab";
            entry.AddComponent<UIPushButton>();
            GameObject icon = UITools.AddChild(entry);
            icon.name = GameLiterals.EntryIconName;
            icon.AddComponent<UITextureWidget>();
            foreach (string label in new[] { GameLiterals.EntryNameLabel, GameLiterals.EntryCountLabel })
            {
                GameObject l = UITools.AddChild(entry);
                l.name = label;
                l.AddComponent<UILabelWidget>();
            }
        }
    }
}
