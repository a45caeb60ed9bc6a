using System;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Rules;
using Tarnholm.Tiles;

namespace Tarnholm.Serialization
{
    /// <summary>
    /// The classes that travel in the configuration part of a transfer image, registered under their
    /// short names. Called before every transfer image is written or read; registering again is harmless.
    /// </summary>
    public static class SerializableTypeRegistry
    {
        static readonly Type[] Types =
        {
            typeof(PlayerDefinition),
            typeof(ObjectDefinition),
            typeof(ObjectPartDefinition),
            typeof(ItemDefinition),
            typeof(TileItemDefinition),
            typeof(TileRuleSet),
            typeof(TileDefinition),
            typeof(TileActionList),
            typeof(TileRule),
            typeof(RuleAction),
            typeof(DynamicTileCueAction),
            typeof(RuleCondition),
            typeof(AllConditions),
            typeof(NeighbourFlammableCondition),
            typeof(NeighbourBurningCondition),
            typeof(NeighbourTypeCondition),
            typeof(NeighbourCountCondition),
            typeof(NotCondition),
            typeof(AnyCondition),
            typeof(CreateObjectAction),
            typeof(DamageTileAction),
            typeof(DestroyTileAction),
            typeof(DropTileItemAction),
            typeof(ExplosionAction),
            typeof(QueueUpdateAction),
            typeof(LiquidFlowAction),
            typeof(SequenceAction),
            typeof(SelectAction),
            typeof(PositionCueAction),
            typeof(PositionEffectAction),
            typeof(SetDynamicAction),
            typeof(SetBurningAction),
            typeof(SetTileTypeAction),
            typeof(WorldConfigSnapshot),
            typeof(Definition),
            typeof(VisualDefinition),
        };

        public static int Count { get { return Types.Length; } }

        public static void RegisterAll()
        {
            foreach (Type type in Types)
                Serializer.RegisterType(type);
        }
    }
}
