// The first scene's script: logs its life on the console, so a headless player run shows that the
// scene, its script component and the frame loop are alive.
using System;
using VorelEngine;

namespace Tarnholm
{
    public class StartupLog : MonoBehaviour
    {
        public string greeting;

        int m_Updates;

        void Awake()
        {
            Console.WriteLine("StartupLog Awake greeting=" + greeting);
        }

        void Start()
        {
            Console.WriteLine("StartupLog Start greeting=" + greeting);
        }

        void Update()
        {
            ++m_Updates;
            Console.WriteLine("StartupLog Update " + m_Updates);
        }
    }
}
