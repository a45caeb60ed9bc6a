using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A handle of an engine object: its instance ID and the cached native pointer. The handle owns
    // nothing; null and equality are decided by the engine from the two fields.
    public class Object
    {
        // Written by the engine only.
#pragma warning disable 0649, 0169
        private int m_InstanceID;
        private IntPtr m_CachedPtr;
#pragma warning restore 0649, 0169

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjectsInternal(Object lhs, Object rhs);

        private static bool CompareBaseObjects(Object lhs, Object rhs)
        {
            return CompareBaseObjectsInternal(lhs, rhs);
        }

        public override bool Equals(object other)
        {
            return CompareBaseObjects(this, other as Object);
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        // "null" for a dead handle, else "name (class name)".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        // A null name sets "".
        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The object's four hide-flag bits, 0 to 15.
        public extern int hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A copy of the object (with what it owns), named after it with "(Clone)" appended.
        public static Object Instantiate(Object original)
        {
            CheckNullArgument(original, "The object you want to instantiate is null.");
            return Internal_CloneSingle(original);
        }

        // The same; a game object copy (or a component copy's game object) is placed in the world.
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            CheckNullArgument(original, "The object you want to instantiate is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        private static void CheckNullArgument(object arg, string message)
        {
            if (arg == null)
                throw new ArgumentException(message);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_CloneSingle(Object data);

        private static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);

        // Keeps the object (with what it owns) when a level load replaces the scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }

        // Destruction: at the end of the delay (0: in the next delayed-call pass). Only while the
        // world plays.
        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void DestroyObject(Object obj)
        {
            DestroyObject(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyObject(Object obj, float t);

        // At once; assets loaded from files are never destroyed, whatever the flag says.
        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        // Every loaded object of the type in the active scenes, in instance-ID order; null (after an
        // error) for a type that is not an engine object type.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        public static T[] FindObjectsOfType<T>() where T : Object
        {
            return Resources.ConvertObjects<T>(FindObjectsOfType(typeof(T)));
        }

        public static Object FindObjectOfType(Type type)
        {
            Object[] found = FindObjectsOfType(type);
            return found.Length > 0 ? found[0] : null;
        }

        public static T FindObjectOfType<T>() where T : Object
        {
            return (T)FindObjectOfType(typeof(T));
        }

        public static Object[] FindObjectsOfTypeAll(Type type)
        {
            return Resources.FindObjectsOfTypeAll(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);
    }

    // The option of the message calls.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }

    // The base of every component handle; no fields of its own.
    public class Component : Object
    {
        // Both answer the existing handle through a raw fast call, and make one (or raise) through
        // the regular call.
        public Transform transform
        {
            get
            {
                Transform result;
                return InternalGetTransform_Fast(out result) ? result : InternalGetTransform();
            }
        }

        public GameObject gameObject
        {
            get
            {
                GameObject result;
                return InternalGetGameObject_Fast(out result) ? result : InternalGetGameObject();
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Transform InternalGetTransform();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern GameObject InternalGetGameObject();

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool InternalGetTransform_Fast(out Transform result);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool InternalGetGameObject_Fast(out GameObject result);

        // The first component of the game object of that type; null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        public Component GetComponent(string type)
        {
            return gameObject.GetComponent(type);
        }

        public Component GetComponentInChildren(Type t)
        {
            return gameObject.GetComponentInChildren(t);
        }

        public T GetComponentInChildren<T>() where T : Component
        {
            return (T)GetComponentInChildren(typeof(T));
        }

        public Component GetComponentInParent(Type t)
        {
            return gameObject.GetComponentInParent(t);
        }

        public T GetComponentInParent<T>() where T : Component
        {
            return (T)GetComponentInParent(typeof(T));
        }

        public Component[] GetComponentsInChildren(Type t)
        {
            return GetComponentsInChildren(t, false);
        }

        public Component[] GetComponentsInChildren(Type t, bool includeInactive)
        {
            return gameObject.GetComponentsInChildren(t, includeInactive);
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
        {
            return gameObject.GetComponentsInChildren<T>(includeInactive);
        }

        public T[] GetComponentsInChildren<T>() where T : Component
        {
            return GetComponentsInChildren<T>(false);
        }

        public Component[] GetComponentsInParent(Type t)
        {
            return GetComponentsInParent(t, false);
        }

        public Component[] GetComponentsInParent(Type t, bool includeInactive)
        {
            return gameObject.GetComponentsInParent(t, includeInactive);
        }

        public T[] GetComponentsInParent<T>(bool includeInactive) where T : Component
        {
            return gameObject.GetComponentsInParent<T>(includeInactive);
        }

        public T[] GetComponentsInParent<T>() where T : Component
        {
            return GetComponentsInParent<T>(false);
        }

        // The components of the game object of that type, as an array of Component.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component[] GetComponents(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsWithCorrectReturnType(Type type);

        // The first component of the class on the game object (exact class for camera, light and
        // animation, class or derived for the others); null when none. Those whose script classes
        // do not exist yet are typed Component.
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

        // Whether the game object is active in the hierarchy (false without one); setting it
        // activates or deactivates the game object itself.
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The game object's tag by name.
        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        // Messages by method name: this game object, its ancestors, or its whole hierarchy.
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
