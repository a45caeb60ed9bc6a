using VorelEngine;

namespace Tarnholm.UIKit
{
    // Activation, layers, destruction and pixel snapping of UI hierarchies.
    public static partial class UITools
    {
        public static bool IsBehaviourActive(Behaviour behaviour)
        {
            return behaviour != null && behaviour.enabled && behaviour.gameObject.activeInHierarchy;
        }

        public static bool IsBehaviourActiveAlt(Behaviour behaviour) { return IsBehaviourActive(behaviour); }

        public static bool IsGameObjectActive(GameObject gameObject) { return gameObject != null && gameObject.activeInHierarchy; }

        public static T[] FindActiveOfType<T>() where T : Object
        {
            Object[] found = Object.FindObjectsOfType(typeof(T));
            var result = new T[found.Length];
            for (int i = 0; i < found.Length; ++i)
                result[i] = (T)found[i];
            return result;
        }

        public static void SetActive(GameObject gameObject, bool state) { SetActive(gameObject, state, true); }

        // Activating also attaches the widgets below to their panels at once.
        public static void SetActive(GameObject gameObject, bool state, bool compatibilityMode)
        {
            if (gameObject == null)
                return;
            if (state)
            {
                Activate(gameObject.transform, compatibilityMode);
                AttachWidgetsToPanels(gameObject.transform);
            }
            else
                Deactivate(gameObject.transform);
        }

        public static void Activate(Transform transform) { Activate(transform, true); }

        // Sets the object's own flag; in compatibility mode a subtree whose direct children are all
        // inactive is activated whole.
        public static void Activate(Transform transform, bool compatibilityMode)
        {
            transform.gameObject.SetActive(true);
            if (!compatibilityMode)
                return;
            int count = transform.childCount;
            for (int i = 0; i < count; ++i)
                if (transform.GetChild(i).gameObject.activeSelf)
                    return;
            for (int i = 0; i < count; ++i)
                Activate(transform.GetChild(i), true);
        }

        public static void Deactivate(Transform transform) { transform.gameObject.SetActive(false); }

        public static void SetActiveSelf(GameObject gameObject, bool state) { gameObject.SetActive(state); }

        public static void SetActiveChildren(GameObject gameObject, bool state)
        {
            Transform transform = gameObject.transform;
            for (int i = 0; i < transform.childCount; ++i)
            {
                if (state)
                    Activate(transform.GetChild(i));
                else
                    Deactivate(transform.GetChild(i));
            }
        }

        public static void AttachWidgetsToPanels(Transform transform)
        {
            var widget = transform.GetComponent<UIWidget>();
            if (widget != null)
                widget.AttachToPanel();
            for (int i = 0; i < transform.childCount; ++i)
                AttachWidgetsToPanels(transform.GetChild(i));
        }

        // Every rectangle at and below the object looks up its parent rectangle again.
        public static void BroadcastToRegistered(GameObject gameObject)
        {
            if (gameObject == null)
                return;
            UIAnchoredRect[] rects = gameObject.GetComponentsInChildren<UIAnchoredRect>(true);
            for (int i = 0; i < rects.Length; ++i)
                rects[i].RefreshParent();
        }

        // While playing, a game object leaves its parent at once and is destroyed at the end of the
        // frame; otherwise it goes at once.
        public static void DestroyObject(Object target)
        {
            if (target == null)
                return;
            if (Application.isPlaying)
            {
                var gameObject = target as GameObject;
                if (gameObject != null)
                    gameObject.transform.parent = null;
                Object.Destroy(target);
            }
            else
                Object.DestroyImmediate(target);
        }

        // End-of-frame destruction while playing; outside play mode (where the engine refuses
        // deferred destruction) at once.
        public static void DestroyImmediateSafe(Object target)
        {
            if (target == null)
                return;
            if (Application.isPlaying)
                Object.Destroy(target);
            else
                Object.DestroyImmediate(target);
        }

        public static void SetLayer(GameObject gameObject, int layer)
        {
            gameObject.layer = layer;
            SetChildLayer(gameObject.transform, layer);
        }

        public static void SetChildLayer(Transform transform, int layer)
        {
            for (int i = 0; i < transform.childCount; ++i)
            {
                Transform child = transform.GetChild(i);
                child.gameObject.layer = layer;
                SetChildLayer(child, layer);
            }
        }

        public static Vector3 RoundVector(Vector3 v) { return new Vector3(Mathf.Round(v.x), Mathf.Round(v.y), Mathf.Round(v.z)); }

        // Widgets snap themselves; every other object of the subtree but roots and panels (whose
        // scale and place the kit sets) gets whole-unit position and scale.
        public static void SnapToPixels(Transform transform)
        {
            var widget = transform.GetComponent<UIWidget>();
            if (widget != null)
                widget.SnapToPixels();
            if (transform.GetComponent<UIScreenScaler>() == null && transform.GetComponent<UIPanel>() == null)
            {
                transform.localPosition = RoundVector(transform.localPosition);
                transform.localScale = RoundVector(transform.localScale);
            }
            for (int i = 0; i < transform.childCount; ++i)
                SnapToPixels(transform.GetChild(i));
        }
    }
}
