using System;
using System.IO;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Choice lists on the event camera's screen: a 40 x 12 sprite face with a push button and a
    // collider at the panel's (0, 40) (above the middle: lists open below), items "Low", "Medium",
    // "High" in the kit tests' dynamic font at size 16, an atlas with a background "bg" (insets
    // 0) and a highlight "hl" (insets 2), a listener, and preferences and localization of the
    // case's own.
    public abstract class ChoiceListFixture : EventCameraFixture
    {
        protected UISpriteAtlas atlas;
        protected CaseListener listener;
        string preferences;

        [SetUp]
        public void MakeChoiceListScene()
        {
            preferences = Path.Combine(Path.GetTempPath(), "vorel-uikit-choice-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(preferences);
            ScriptApiCalls.UsePreferencesFile(Path.Combine(preferences, "UserDefaults"));
            ResetListStatics();
            atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "bg", 0, 0, 16, 16);
            AtlasMaker.Record(atlas, "hl", 16, 0, 16, 16, 2);
            AtlasMaker.Record(atlas, "face", 32, 0, 16, 16);
            listener = new CaseListener(Make("Listener"));
        }

        [TearDown]
        public void DropChoiceListScene()
        {
            listener.Drop();
            // Drop-downs live beside their lists, under the panel; those left fading go too.
            foreach (GameObject left in Object.FindObjectsOfType<GameObject>())
                if (left != null && left.name == UIChoiceList.kDropDownName)
                    Object.DestroyImmediate(left);
            ResetListStatics();
            ScriptApiCalls.UsePreferencesFile("");
            Directory.Delete(preferences, true);
        }

        static void ResetListStatics()
        {
            UIChoiceList.notifyingList = null;
            UIToggleControl.notifyingToggle = null;
            UIToggleControl.allToggles.Clear();
            UIPushButton.currentButton = null;
            UILocalization.keyValueTexts.Clear();
            UILocalization.tableTexts.Clear();
            UILocalization.languageIndex = -1;
            UILocalization.loadAttempted = false;
            UILabelWidget.allLabels.Clear();
            UILabelWidget.fontUsage.Clear();
        }

        // The key/value texts of the language in use, without loading anything.
        protected static void Texts(params string[] pairs)
        {
            UILocalization.loadAttempted = true;
            for (int i = 0; i + 1 < pairs.Length; i += 2)
                UILocalization.keyValueTexts[pairs[i]] = pairs[i + 1];
        }

        // A list on a face widget at a local position of the panel, set up before it wakes (the
        // callback sees the list), started by a frame.
        protected UIChoiceList List(float x = 0f, float y = 40f, Action<UIChoiceList> setUp = null, string name = "List")
        {
            GameObject gameObject = MakeChild(name, panel.gameObject);
            gameObject.SetActive(false);
            var face = gameObject.AddComponent<UISpriteWidget>();
            face.width = 40;
            face.height = 12;
            face.SetAtlas(atlas);
            face.SetSpriteName("face");
            gameObject.transform.localPosition = new Vector3(x, y, 0f);
            gameObject.transform.localScale = Vector3.one;
            UITools.AddWidgetCollider(gameObject);
            gameObject.AddComponent<UIPushButton>();
            var list = gameObject.AddComponent<UIChoiceList>();
            list.atlas = atlas;
            list.engineFont = FontMaker.TestSans();
            list.backgroundSprite = "bg";
            list.highlightSprite = "hl";
            list.items.AddRange(new[] { "Low", "Medium", "High" });
            if (setUp != null)
                setUp(list);
            gameObject.SetActive(true);
            Frames(1);
            return list;
        }

        protected static Vector2 PixelOf(GameObject gameObject, Vector3 local)
        {
            Vector3 world = gameObject.transform.TransformPoint(local);
            Vector3 screen = UICamera.activeCamera != null ? UICamera.activeCamera.WorldToScreenPoint(world)
                                                           : UICamera.eventCameras[0].GetOwnCamera().WorldToScreenPoint(world);
            return new Vector2(Mathf.Round(screen.x), Mathf.Round(screen.y));
        }

        // The middle of the face, and of an item's row.
        protected static Vector2 FacePixel(UIChoiceList list) { return PixelOf(list.gameObject, Vector3.zero); }

        protected static Vector2 ItemPixel(UIChoiceList list, int index)
        {
            UILabelWidget label = list.itemLabels[index];
            return PixelOf(label.gameObject, label.GetComponent<BoxCollider>().center);
        }

        // The tweens of the drop-down have run out.
        protected static void Settle() { Idle(10); }
    }
}
