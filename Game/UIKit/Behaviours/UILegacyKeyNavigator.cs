using VorelEngine;

namespace Tarnholm.UIKit
{
    // The key navigator with its links stored in the older form, as components: each becomes the
    // link to the component's object when the navigator is enabled.
    public class UILegacyKeyNavigator : UIKeyNavigator
    {
        public Component legacyClickTarget;
        public Component legacyUpTarget;
        public Component legacyDownTarget;
        public Component legacyLeftTarget;
        public Component legacyRightTarget;

        protected override void OnEnable()
        {
            clickTarget = Converted(clickTarget, ref legacyClickTarget);
            leftTarget = Converted(leftTarget, ref legacyLeftTarget);
            rightTarget = Converted(rightTarget, ref legacyRightTarget);
            upTarget = Converted(upTarget, ref legacyUpTarget);
            downTarget = Converted(downTarget, ref legacyDownTarget);
            base.OnEnable();
        }

        static GameObject Converted(GameObject link, ref Component legacy)
        {
            if (link != null || legacy == null)
                return link;
            link = legacy.gameObject;
            legacy = null;
            return link;
        }
    }
}
