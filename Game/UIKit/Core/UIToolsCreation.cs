using System;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit
{
    // Making UI objects: children with a reset pose, named components, and a complete UI root
    // (screen scaler, event camera, panel) built the first time something needs one; the names and
    // paths the kit shows for objects and types; messages to every object.
    public static partial class UITools
    {
        const string kKitNamespace = "Tarnholm.UIKit.";
        const string kEngineNamespace = "VorelEngine.";
        const string kRootName = "UI Root";
        const string kRoot3DName = "UI Root (3D)";

        public static GameObject AddChild(GameObject parent) { return AddChild(parent, true); }

        // A new empty object; under a parent it sits at the parent's origin, unrotated, at scale
        // one, on the parent's layer. The undo flag is for editors and not read.
        public static GameObject AddChild(GameObject parent, bool undo)
        {
            var child = new GameObject();
            if (parent != null)
                PlaceUnder(child, parent);
            return child;
        }

        // A copy of the prefab, placed under the parent like AddChild's objects; null for no prefab.
        public static GameObject AddChildFromPrefab(GameObject parent, GameObject prefab)
        {
            if (prefab == null)
                return null;
            var copy = Object.Instantiate(prefab) as GameObject;
            if (copy != null && parent != null)
                PlaceUnder(copy, parent);
            return copy;
        }

        static void PlaceUnder(GameObject child, GameObject parent)
        {
            Transform t = child.transform;
            t.parent = parent.transform;
            t.localPosition = Vector3.zero;
            t.localRotation = Quaternion.identity;
            t.localScale = Vector3.one;
            child.layer = parent.layer;
        }

        // A child named after T, holding a new T.
        public static T AddNamedChild<T>(GameObject parent) where T : Component { return AddNamedChild<T>(parent, true); }

        public static T AddNamedChild<T>(GameObject parent, bool undo) where T : Component
        {
            GameObject child = AddChild(parent, undo);
            child.name = GetTypeName<T>();
            return child.AddComponent<T>();
        }

        // The object's component of type T, added when it has none.
        public static T GetOrAddComponent<T>(GameObject gameObject) where T : Component
        {
            T found = gameObject.GetComponent<T>();
            return found != null ? found : gameObject.AddComponent<T>();
        }

        // ---- UI roots

        public static UIPanel CreateUI(bool advanced3D) { return CreateUI(null, advanced3D, -1); }

        public static UIPanel CreateUI(bool advanced3D, int layer) { return CreateUI(null, advanced3D, layer); }

        // The panel of the UI root above trans (else of the first listed root, else of a new root
        // on the layer: by default "UI", else "Menus", else layer 0). A root without a panel gets an
        // event camera that draws only its layer and a panel. trans's topmost ancestor then moves
        // under the panel onto its layer.
        public static UIPanel CreateUI(Transform trans, bool advanced3D, int layer)
        {
            UIScreenScaler root = trans != null ? FindInParents<UIScreenScaler>(trans.gameObject) : null;
            if (root == null)
                root = FirstListedRoot();
            if (root == null)
                root = NewRoot(advanced3D, layer);

            UIPanel panel = root.GetComponentInChildren<UIPanel>();
            if (panel == null)
            {
                AddEventCamera(root.gameObject, advanced3D);
                panel = root.gameObject.AddComponent<UIPanel>();
            }

            if (trans != null)
            {
                Transform top = trans;
                while (top.parent != null)
                    top = top.parent;
                if (IsChild(top, panel.transform))
                    panel = top.gameObject.AddComponent<UIPanel>();
                else
                {
                    top.parent = panel.transform;
                    top.localScale = Vector3.one;
                    top.localPosition = Vector3.zero;
                    SetChildLayer(panel.transform, panel.gameObject.layer);
                }
            }
            return panel;
        }

        static UIScreenScaler FirstListedRoot()
        {
            for (int i = 0; i < UIScreenScaler.activeScalers.Count; ++i)
                if (UIScreenScaler.activeScalers[i] != null)
                    return UIScreenScaler.activeScalers[i];
            return null;
        }

        static UIScreenScaler NewRoot(bool advanced3D, int layer)
        {
            GameObject go = AddChild(null, false);
            var root = go.AddComponent<UIScreenScaler>();
            if (layer == -1)
                layer = LayerMask.NameToLayer("UI");
            if (layer == -1)
                layer = LayerMask.NameToLayer("Menus");
            // Neither name is a layer: the default layer, which every camera can draw.
            if (layer == -1)
                layer = 0;
            go.layer = layer;
            go.name = advanced3D ? kRoot3DName : kRootName;
            root.scaleStyle = advanced3D ? UIScreenScaleStyle.DesignHeight : UIScreenScaleStyle.FollowScreen;
            return root;
        }

        // The cameras already there stop drawing the root's layer; the new one draws only that
        // layer, above them all, over their picture when one of them clears with a colour or sky.
        static Camera AddEventCamera(GameObject root, bool advanced3D)
        {
            int mask = 1 << root.layer;
            float depth = -1f;
            bool clearsColour = false;
            Camera[] cameras = FindActiveOfType<Camera>();
            for (int i = 0; i < cameras.Length; ++i)
            {
                Camera other = cameras[i];
                CameraClearFlags flags = other.clearFlags;
                if (flags == CameraClearFlags.SolidColor || flags == CameraClearFlags.Skybox)
                    clearsColour = true;
                depth = Mathf.Max(depth, other.depth);
                other.cullingMask &= ~mask;
            }

            Camera cam = AddNamedChild<Camera>(root, false);
            cam.gameObject.AddComponent<UICamera>();
            cam.clearFlags = clearsColour ? CameraClearFlags.Depth : CameraClearFlags.SolidColor;
            cam.backgroundColor = Color.grey;
            cam.cullingMask = mask;
            cam.depth = depth + 1f;
            if (advanced3D)
            {
                cam.nearClipPlane = 0.1f;
                cam.farClipPlane = 4f;
                cam.transform.localPosition = new Vector3(0f, 0f, -700f);
            }
            else
            {
                cam.orthographic = true;
                cam.orthographicSize = 1f;
                cam.nearClipPlane = -10f;
                cam.farClipPlane = 10f;
            }
            return cam;
        }

        // ---- names and paths

        // The topmost ancestor's object (the object itself without a parent).
        public static GameObject GetRootObject(GameObject gameObject)
        {
            if (gameObject == null)
                return null;
            Transform top = gameObject.transform;
            while (top.parent != null)
                top = top.parent;
            return top.gameObject;
        }

        // "A/B/C" for C under B under A; a root's own name.
        public static string GetHierarchyPath(GameObject gameObject)
        {
            if (gameObject == null)
                return "";
            string path = gameObject.name;
            for (Transform at = gameObject.transform.parent; at != null; at = at.parent)
                path = at.name + "/" + path;
            return path;
        }

        public static string GetTypeName<T>() { return GetTypeName(typeof(T)); }

        // The type's name for display: a kit type by its name inside the kit without "UI"
        // ("Panel"), an engine type without its namespace ("Camera"), any other by its full name.
        public static string GetTypeName(Type type)
        {
            string name = type.FullName;
            if (name.StartsWith(kKitNamespace, StringComparison.Ordinal))
                name = name.Substring(kKitNamespace.Length);
            if (name.StartsWith("UI", StringComparison.Ordinal))
                return name.Substring(2);
            if (name.StartsWith(kEngineNamespace, StringComparison.Ordinal))
                return name.Substring(kEngineNamespace.Length);
            return name;
        }

        public static string GetObjectTypeName(object target)
        {
            if (target == null || (target is Object && (Object)target == null))
                return "null";
            return GetTypeName(target.GetType());
        }

        // "Type.Method" of a callback's target type (without its namespace) and method name.
        public static string GetCallbackName(object target, string method)
        {
            if (target == null || (target is Object && (Object)target == null))
                return "<no target>";
            if (string.IsNullOrEmpty(method))
                return "<no method>";
            string type = target.GetType().ToString();
            int dot = type.LastIndexOf('.');
            if (dot > 0)
                type = type.Substring(dot + 1);
            return type + "." + method;
        }

        // ---- messages to every object

        public static void Broadcast(string message)
        {
            if (string.IsNullOrEmpty(message))
                return;
            GameObject[] all = FindActiveOfType<GameObject>();
            for (int i = 0; i < all.Length; ++i)
                if (all[i] != null)
                    all[i].SendMessage(message, SendMessageOptions.DontRequireReceiver);
        }

        public static void Broadcast(string message, object argument)
        {
            if (string.IsNullOrEmpty(message))
                return;
            GameObject[] all = FindActiveOfType<GameObject>();
            for (int i = 0; i < all.Length; ++i)
                if (all[i] != null)
                    all[i].SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
        }

        // Editor services: nothing to do in the player.
        public static void RegisterUndo(Object target, string action) { }

        public static void SetDirty(Object target) { }

        // ---- the system clipboard, through the GUI's text editor

        public static string GetClipboardText()
        {
            var editor = new TextEditor();
            editor.Paste();
            return editor.content.text;
        }

        public static void SetClipboardText(string text)
        {
            // The editor copies only a selection, and an empty text selects nothing.
            if (string.IsNullOrEmpty(text))
            {
                GUIUtility.systemCopyBuffer = "";
                return;
            }
            var editor = new TextEditor();
            editor.content = new GUIContent(text);
            editor.OnFocus();
            editor.Copy();
        }
    }
}
