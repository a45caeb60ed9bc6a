namespace VorelEngine
{
    // What an animator plays: a controller asset, or an override controller over one.
    public class RuntimeAnimatorController : Object
    {
        public RuntimeAnimatorController() { }
    }
}
