using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A game object of the scene: a named list of components with a Transform first.
    public sealed class GameObject : Object
    {
        // The game object itself, as a component's gameObject is its owner; no native call.
        public GameObject gameObject
        {
            get { return this; }
        }

        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type t in components)
                AddComponent(t);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateGameObject(GameObject mono, string name);

        // The existing handle through a raw fast call, else the regular call. The regular call is
        // declared static with the game object as its argument: the property's own accessor name
        // is taken by the managed getter.
        public Transform transform
        {
            get
            {
                Transform result;
                return get_transform_Fast(out result) ? result : get_transform(this);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Transform get_transform(GameObject self);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_transform_Fast(out Transform result);

        // A primitive of the type (0 sphere, 1 capsule, 2 cylinder, 3 cube, 4 plane, 5 quad); null
        // for other values. The parts whose modules are missing from the build are left out.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject CreatePrimitive(int type);

        // Always false: the player keeps no static flag.
        public extern bool isStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool isStaticBatchable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The typed component properties (see Component); those whose script classes do not exist
        // yet are typed Component.
        public extern Rigidbody rigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rigidbody2D rigidbody2D { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Camera camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Light light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Animation animation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ConstantForce constantForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Renderer renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioSource audio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIText guiText { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern NetworkView networkView { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUIElement guiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern GUITexture guiTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider2D collider2D { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern HingeJoint hingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleEmitter particleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleSystem particleSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // 0 to 31; other values are logged and change nothing.
        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Reads whether active in the hierarchy; writes the own flag.
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActive(bool value);

        public extern bool activeSelf
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool activeInHierarchy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The own flag of this game object and of every descendant.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActiveRecursively(bool state);

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        public static GameObject FindWithTag(string tag)
        {
            return FindGameObjectWithTag(tag);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject FindGameObjectWithTag(string tag);

        // The active game objects with the tag.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject[] FindGameObjectsWithTag(string tag);

        // By engine or script class name; null (the reason logged) when it cannot be added.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component AddComponent(string className);

        // Not supported any more: log an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayAnimation(Object animation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAnimation();

        // Puts this game object's hierarchy in the clip's pose at the time (with the clip's wrap mode).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SampleAnimation(AnimationClip clip, float time);

        // By name or "/"-separated path; null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Find(string name);

        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component Internal_AddComponentWithType(Type componentType);

        // The first component of that type, inactive game objects included; null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        // By engine class name or script class name.
        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component GetComponentByName(string type);

        // Depth first over the active part of the hierarchy below (and including) this game object.
        public Component GetComponentInChildren(Type type)
        {
            if (activeInHierarchy)
            {
                Component own = GetComponent(type);
                if (own != null)
                    return own;
            }
            Transform t = transform;
            if (t != null)
            {
                foreach (Transform child in t)
                {
                    Component found = child.gameObject.GetComponentInChildren(type);
                    if (found != null)
                        return found;
                }
            }
            return null;
        }

        public T GetComponentInChildren<T>() where T : Component
        {
            return GetComponentInChildren(typeof(T)) as T;
        }

        public Component GetComponentInParent(Type type)
        {
            if (activeInHierarchy)
            {
                Component own = GetComponent(type);
                if (own != null)
                    return own;
            }
            Transform parent = transform.parent;
            while (parent != null)
            {
                if (parent.gameObject.activeInHierarchy)
                {
                    Component found = parent.gameObject.GetComponent(type);
                    if (found != null)
                        return found;
                }
                parent = parent.parent;
            }
            return null;
        }

        public T GetComponentInParent<T>() where T : Component
        {
            return GetComponentInParent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Array GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                   bool includeInactive, bool reverse);

        public Component[] GetComponents(Type type)
        {
            return (Component[])GetComponentsInternal(type, false, false, true, false);
        }

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, false, true, false);
        }

        public Component[] GetComponentsInChildren(Type type)
        {
            return GetComponentsInChildren(type, false);
        }

        public Component[] GetComponentsInChildren(Type type, bool includeInactive)
        {
            return (Component[])GetComponentsInternal(type, false, true, includeInactive, false);
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false);
        }

        public T[] GetComponentsInChildren<T>() where T : Component
        {
            return GetComponentsInChildren<T>(false);
        }

        public Component[] GetComponentsInParent(Type type)
        {
            return GetComponentsInParent(type, false);
        }

        public Component[] GetComponentsInParent(Type type, bool includeInactive)
        {
            return (Component[])GetComponentsInternal(type, false, true, includeInactive, true);
        }

        public T[] GetComponentsInParent<T>(bool includeInactive) where T : Component
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true);
        }

        public T[] GetComponentsInParent<T>() where T : Component
        {
            return GetComponentsInParent<T>(false);
        }

        // Messages by method name to the behaviours of this game object, its ancestors or its hierarchy.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName, SendMessageOptions options)
        {
            SendMessage(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName, SendMessageOptions options)
        {
            SendMessageUpwards(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);

        public void BroadcastMessage(string methodName, object parameter)
        {
            BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName, SendMessageOptions options)
        {
            BroadcastMessage(methodName, null, options);
        }
    }
}
