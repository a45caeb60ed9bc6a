using VorelEngine;

namespace Tarnholm.UIKit
{
    // Keeps the shaders' global level of detail at 100 per quality level above 100.
    public class SampleQualityToggle : MonoBehaviour
    {
        public int appliedLevel;

        void Update()
        {
            int level = QualitySettings.GetQualityLevel() * 100 + 100;
            if (level == appliedLevel)
                return;
            appliedLevel = level;
            Shader.globalMaximumLOD = level;
        }
    }
}
