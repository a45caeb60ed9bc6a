namespace VorelEngine
{
    // The base of the 2D colliders (box, circle, edge). Its members come with the 2D collider API.
    public class Collider2D : Behaviour
    {
    }

    // A simulated 2D body. Its members come with the 2D rigidbody API.
    public sealed class Rigidbody2D : Component
    {
    }

    // One point of a 2D collision, seen from the receiving object: the point, the normal from the
    // other object towards the receiver, the other object's collider and the receiver's own.
    // Filled natively.
    public struct ContactPoint2D
    {
#pragma warning disable 649, 414
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal Collider2D m_Collider;
        internal Collider2D m_OtherCollider;
#pragma warning restore 649, 414
    }

    // What a 2D collision message hands the receiver, made anew for every handler: the other
    // object's rigidbody and collider, the contact points and the relative velocity (the
    // receiver's minus the other's). Filled natively.
    public class Collision2D
    {
#pragma warning disable 649, 414
        internal Rigidbody2D m_Rigidbody;
        internal Collider2D m_Collider;
        internal ContactPoint2D[] m_Contacts;
        internal Vector2 m_RelativeVelocity;
#pragma warning restore 649, 414
    }
}
