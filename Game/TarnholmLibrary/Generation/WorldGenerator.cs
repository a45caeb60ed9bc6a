using System.Collections.Generic;

namespace Tarnholm.Generation
{
    /// <summary>
    /// A step of world generation that writes tiles into the world's tile store. The runner calls
    /// <see cref="Prepare"/> once, then <see cref="Step"/> once per frame until it returns true; all on
    /// the main thread. <see cref="ToString"/> is the text the game may show while this generator runs.
    /// </summary>
    public abstract class WorldGenerator
    {
        protected bool finished;

        /// <summary>Does the next piece of work; true when all of this generator's steps are done.</summary>
        public virtual bool Step(World world)
        {
            return true;
        }

        public virtual int GetCurrentStep()
        {
            return finished ? 1 : 0;
        }

        public virtual int GetStepCount()
        {
            return 1;
        }

        public virtual void Prepare()
        {
            finished = false;
        }
    }

    /// <summary>Runs child generators one after another, one child step per call.</summary>
    public class CompositeWorldGenerator : WorldGenerator
    {
        public const string CompletedText = "World complete";

        readonly List<WorldGenerator> children = new List<WorldGenerator>();
        int completedSteps;
        int currentIndex;

        public void Add(WorldGenerator child)
        {
            children.Add(child);
        }

        public IList<WorldGenerator> Children { get { return children.AsReadOnly(); } }

        public override void Prepare()
        {
            currentIndex = 0;
            completedSteps = 0;
            foreach (WorldGenerator child in children)
                child.Prepare();
        }

        public override int GetStepCount()
        {
            int total = 0;
            foreach (WorldGenerator child in children)
                total += child.GetStepCount();
            return total;
        }

        public override int GetCurrentStep()
        {
            return currentIndex < children.Count ? completedSteps + children[currentIndex].GetCurrentStep() : completedSteps;
        }

        public override bool Step(World world)
        {
            if (currentIndex < children.Count)
            {
                WorldGenerator child = children[currentIndex];
                if (child.Step(world))
                {
                    completedSteps += child.GetStepCount();
                    currentIndex++;
                }
            }
            return currentIndex == children.Count;
        }

        public override string ToString()
        {
            return currentIndex < children.Count ? children[currentIndex].ToString() : CompletedText;
        }
    }
}
