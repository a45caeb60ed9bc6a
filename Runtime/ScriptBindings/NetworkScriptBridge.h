#pragma once

// The scripting half of the network views: remote calls from and to script methods marked [RPC]
// (argument checks against the declaration, the argument forms, the invocation of an arriving
// call), script state through "OnSerializeNetworkView" and "OnNetworkInstantiate". The player
// installs it at start-up (RegisterNetworkScriptHooks): the bridge of the network views and the
// method-cache hook that registers every [RPC] method name with the network manager's peer.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

class NetworkView;
namespace NetworkKit
{
class BitStream;
}

// Installs the network views' script bridge and the [RPC] attribute hook. Called once by the
// player's hook owners; later calls do nothing.
void RegisterNetworkScriptHooks();

// Registers every [RPC] method name reported so far with the network manager's peer (the
// session calls of the script API run it before a server starts or a client connects).
void RegisterKnownRPCNames();

// Sends a call of the method to the receivers of the mode (0 server, 1 others, 2 all with the
// sender's own copy first, bit 4 buffered) with the script arguments; every refusal is logged.
void NetworkViewSendScriptRPC(NetworkView& view, const char* name, int mode, ScriptingArrayPtr arguments);
// Sends a call to one player (a client asks the server to pass it on when the target is not the
// server).
void NetworkViewSendScriptRPCToPlayer(NetworkView& view, const char* name, int player, ScriptingArrayPtr arguments);

// Checks the arguments against the declaration of every script of the view's game object that
// has the method and writes them once (the first script's) into the stream; false (logged) when
// any check fails or no script has the method.
bool PackRPCParameters(NetworkView& view, const char* name, NetworkKit::BitStream& stream, ScriptingArrayPtr arguments);

// Tests: the number of Ping records the script API holds.
int GetLivePingRecordCountForTests();
