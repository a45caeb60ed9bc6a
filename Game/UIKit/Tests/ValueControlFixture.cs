using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Value controls over the panel fixture: an atlas with a white sprite and a framed one (insets
    // 10 left and right), a control on a track sprite widget with box collider, its foreground a
    // centred child widget; change callbacks recorded with the notifying control or toggle.
    public abstract class ValueControlFixture : PanelFixture
    {
        protected UISpriteAtlas atlas;
        protected readonly List<string> changes = new List<string>();

        [SetUp]
        public void MakeControlAtlas()
        {
            ResetControlStatics();
            changes.Clear();
            atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "white", 0, 0, 8, 8);
            AtlasMaker.Record(atlas, "framed", 8, 0, 24, 8).SetInsets(10, 0, 10, 0);
        }

        [TearDown]
        public void ClearControlStatics() { ResetControlStatics(); }

        static void ResetControlStatics()
        {
            UIProgressControl.notifyingControl = null;
            UIToggleControl.notifyingToggle = null;
            UIToggleControl.allToggles.Clear();
            UICamera.inputScheme = UIInputScheme.Mouse;
            UICamera.activeCamera = null;
        }

        protected UISpriteWidget Sprite(string name, GameObject parent, int width, int height, string spriteName = "white")
        {
            var widget = MakeChild(name, parent).AddComponent<UISpriteWidget>();
            widget.width = width;
            widget.height = height;
            widget.SetAtlas(atlas);
            widget.SetSpriteName(spriteName);
            return widget;
        }

        // A control of type T on a track of the size given (with a box collider), the foreground a
        // centred child of the same size; not started.
        protected T Control<T>(UIFillOrder order, int width = 200, int height = 10) where T : UIProgressControl
        {
            UISpriteWidget track = Sprite("Track", panel.gameObject, width, height);
            UITools.AddWidgetCollider(track.gameObject);
            UISpriteWidget front = Sprite("Front", track.gameObject, width, height);
            var control = track.gameObject.AddComponent<T>();
            control.background = track;
            control.foreground = front;
            control.fillOrder = order;
            return control;
        }

        // A change callback recording the notifying control's value (or the toggle's state).
        protected UIEventCallback.Handler Recorder(string name)
        {
            return () =>
            {
                if (UIProgressControl.notifyingControl != null)
                    changes.Add(name + " " + UIProgressControl.notifyingControl.GetValue().ToString("0.###"));
                else if (UIToggleControl.notifyingToggle != null)
                    changes.Add(name + " " + UIToggleControl.notifyingToggle.isOn);
                else
                    changes.Add(name + " none");
            };
        }

        protected static void AssertRegion(float x0, float y0, float x1, float y1, UIWidget widget)
        {
            AssertNear(new Vector4(x0, y0, x1, y1), widget.GetVisibleRegion(), 1e-5f, "visible region");
        }
    }
}
