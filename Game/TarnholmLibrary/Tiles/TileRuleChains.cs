using System.Collections.Generic;
using System.Globalization;
using Tarnholm.Log;
using Tarnholm.Rules;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// Rule chains run iteratively: a rule that fires while another rule of the store is running (a
    /// Placed rule placing toward its neighbours, a Destroyed rule destroying them, an Ignited rule
    /// igniting them) is queued and run by the outermost rule once it has finished, so a chain across a
    /// whole world costs a queue entry per tile instead of a stack frame chain per tile (a stack overflow
    /// cannot be caught and ends the process). A queued rule runs only if its cell still holds the type it
    /// fired for; a queued destruction runs the Destroyed rules and empties the cell only if the cell still
    /// holds the dying tile. The actions run per update are bounded: past <see cref="MaxRuleActionsPerUpdate"/>
    /// the rest of the chain is dropped, with one log line, so a chain that re-places without end stops.
    /// </summary>
    public partial class TileManager
    {
        /// <summary>Default bound on rule actions run per update: a chain of six-action rules across 700 000 cells fits.</summary>
        public const int DefaultMaxRuleActionsPerUpdate = 4 << 20;

        struct QueuedRule
        {
            public int x, y, z;
            public RuleTrigger trigger;
            public byte type;
        }

        readonly Queue<QueuedRule> queuedRules = new Queue<QueuedRule>();
        int ruleDepth;
        long chainActions;
        bool chainLimitLogged;
        int maxRuleActionsPerUpdate = DefaultMaxRuleActionsPerUpdate;

        /// <summary>Rule actions that may run per update before the rest of a chain is dropped.</summary>
        public int MaxRuleActionsPerUpdate
        {
            get { return maxRuleActionsPerUpdate; }
            set { maxRuleActionsPerUpdate = value < 1 ? 1 : value; }
        }

        /// <summary>Rules waiting in the running chain (0 outside rules).</summary>
        public int QueuedRuleCount { get { return queuedRules.Count; } }

        void BeginRuleBudget()
        {
            chainActions = 0;
            chainLimitLogged = false;
        }

        // Inside a running rule: queue the trigger for the outermost rule and say so.
        bool DeferInsideChain(int x, int y, int z, RuleTrigger trigger, byte type)
        {
            if (ruleDepth == 0)
                return false;
            queuedRules.Enqueue(new QueuedRule { x = x, y = y, z = z, trigger = trigger, type = type });
            return true;
        }

        void RunRuleChain(int x, int y, int z, Tile tile, RuleAction[] actions)
        {
            ruleDepth++;
            try
            {
                RunActions(x, y, z, tile, actions);
                while (queuedRules.Count > 0)
                {
                    if (chainActions > maxRuleActionsPerUpdate)
                    {
                        if (!chainLimitLogged)
                        {
                            chainLimitLogged = true;
                            StaticInfoHolder.LogLevel1("rules: more than " + maxRuleActionsPerUpdate.ToString(CultureInfo.InvariantCulture) +
                                " actions in one update; " + queuedRules.Count.ToString(CultureInfo.InvariantCulture) +
                                " queued rules of the chain are dropped");
                        }
                        queuedRules.Clear();
                        break;
                    }
                    RunQueuedRule(queuedRules.Dequeue());
                }
            }
            finally
            {
                ruleDepth--;
                if (ruleDepth == 0)
                    queuedRules.Clear();
            }
        }

        void RunQueuedRule(QueuedRule q)
        {
            int i = Index(q.x, q.y, q.z);
            Tile tile = tiles[i];
            if (tile.type != q.type)
                return;
            if (q.trigger == RuleTrigger.Destroyed)
            {
                if (!tile.IsDestroying())
                    return;
                TileRule destroyed = definitions[tile.type].FindRule(RuleTrigger.Destroyed);
                if (destroyed != null)
                    RunActions(q.x, q.y, q.z, tile, destroyed.actions);
                SetTileType(q.x, q.y, q.z, 0);
                return;
            }
            TileRule rule = definitions[tile.type].FindRule(q.trigger);
            if (rule != null)
                RunActions(q.x, q.y, q.z, tile, rule.actions);
        }
    }
}
