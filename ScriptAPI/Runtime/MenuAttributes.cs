using System;

namespace VorelEngine
{
    // Menu markers of script classes and methods. The player keeps their values and never reads them.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = false)]
    public sealed class ComponentMenuPath : Attribute
    {
        private string m_AddComponentMenu;
        private int m_Ordering;

        public ComponentMenuPath(string menuName) : this(menuName, 0) { }

        public ComponentMenuPath(string menuName, int order)
        {
            m_AddComponentMenu = menuName;
            m_Ordering = order;
        }

        public string componentMenu { get { return m_AddComponentMenu; } }
        public int componentOrder { get { return m_Ordering; } }
    }

    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class ContextMenuEntry : Attribute
    {
        private string m_ItemName;

        public ContextMenuEntry(string name) { m_ItemName = name; }

        public string menuItem { get { return m_ItemName; } }
    }
}
