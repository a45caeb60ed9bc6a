#pragma once

// The engine's message identifiers, in construction order: X(name, options, parameter code,
// script parameter type or nullptr). The name is also the script method name. Indices are given
// by CreateMessageHandlerRegistry in byte-wise name order of the messages that take part.

#include "Runtime/Objects/ClassList.h"

// Kinds of message parameter; a class ID (0-235) means an engine object of that class.
enum MessageParameterCode : int
{
    kMessageParamNone = 0,
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloatAsInt = 100002,   // scripts receive it as a single-precision float
    kMessageParamControllerHit = 100003,
    kMessageParamCollision = 100004,
    kMessageParamVelocityChange = 100005,
    kMessageParamAnimatorMove = 100006,
    kMessageParamCollision2D = 100007
};

enum MessageOptions : int
{
    kMessageOptionsNone = 0,
    kMessageSendToScripts = 1,
    kMessageDontRegister = 2,           // no index, never dispatched
    kMessageScriptsOnlyWhenEnabled = 4
};

#define VOREL_MESSAGE_LIST(X) \
    X(OnTriggerEnter, kMessageSendToScripts, ClassID::Collider, nullptr) \
    X(OnTriggerExit, kMessageSendToScripts, ClassID::Collider, nullptr) \
    X(OnTriggerStay, kMessageSendToScripts, ClassID::Collider, nullptr) \
    X(OnCollisionEnter, kMessageSendToScripts, kMessageParamCollision, nullptr) \
    X(OnCollisionExit, kMessageSendToScripts, kMessageParamCollision, nullptr) \
    X(OnCollisionStay, kMessageSendToScripts, kMessageParamCollision, nullptr) \
    X(OnCollisionEnter2D, kMessageSendToScripts, kMessageParamCollision2D, nullptr) \
    X(OnCollisionExit2D, kMessageSendToScripts, kMessageParamCollision2D, nullptr) \
    X(OnCollisionStay2D, kMessageSendToScripts, kMessageParamCollision2D, nullptr) \
    X(OnTriggerEnter2D, kMessageSendToScripts, ClassID::Collider2D, nullptr) \
    X(OnTriggerExit2D, kMessageSendToScripts, ClassID::Collider2D, nullptr) \
    X(OnTriggerStay2D, kMessageSendToScripts, ClassID::Collider2D, nullptr) \
    X(OnJointBreak, kMessageSendToScripts, kMessageParamFloatAsInt, nullptr) \
    X(OnTransformChanged, kMessageOptionsNone, kMessageParamInt, nullptr) \
    X(OnParticleCollision, kMessageSendToScripts, ClassID::GameObject, nullptr) \
    X(OnDidModifyMeshValidity, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnDidModifyMeshDelete, kMessageOptionsNone, ClassID::Mesh, nullptr) \
    X(OnDidModifyMeshBounds, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnDidModifyMesh, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnLayersChanged, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnDestroyedComponent, kMessageDontRegister, kMessageParamNone, nullptr) \
    X(OnDidAddComponent, kMessageOptionsNone, ClassID::Component, nullptr) \
    X(OnBecameVisible, kMessageSendToScripts, kMessageParamNone, nullptr) \
    X(OnBecameInvisible, kMessageSendToScripts, kMessageParamNone, nullptr) \
    X(OnWillRenderObject, kMessageSendToScripts | kMessageScriptsOnlyWhenEnabled, kMessageParamNone, nullptr) \
    X(OnPreCull, kMessageSendToScripts | kMessageScriptsOnlyWhenEnabled, kMessageParamNone, nullptr) \
    X(OnPostRender, kMessageSendToScripts | kMessageScriptsOnlyWhenEnabled, kMessageParamNone, nullptr) \
    X(OnPreRender, kMessageSendToScripts | kMessageScriptsOnlyWhenEnabled, kMessageParamNone, nullptr) \
    X(OnControllerColliderHit, kMessageSendToScripts, kMessageParamControllerHit, nullptr) \
    X(OnAnimatorMove, kMessageSendToScripts | kMessageScriptsOnlyWhenEnabled, kMessageParamNone, nullptr) \
    X(OnAnimatorMoveBuiltin, kMessageOptionsNone, kMessageParamAnimatorMove, nullptr) \
    X(OnAnimatorIK, kMessageSendToScripts | kMessageScriptsOnlyWhenEnabled, kMessageParamInt, nullptr) \
    X(ForceRecreateCollider, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(RecreateRigidBodyDependencies2D, kMessageOptionsNone, ClassID::Rigidbody2D, nullptr) \
    X(OnServerInitialized, kMessageSendToScripts, kMessageParamInt, "NetworkPlayer") \
    X(OnPlayerConnected, kMessageSendToScripts, kMessageParamInt, "NetworkPlayer") \
    X(OnConnectedToServer, kMessageSendToScripts, kMessageParamNone, nullptr) \
    X(OnPlayerDisconnected, kMessageSendToScripts, kMessageParamInt, "NetworkPlayer") \
    X(OnDisconnectedFromServer, kMessageSendToScripts, kMessageParamInt, "NetworkDisconnection") \
    X(OnFailedToConnect, kMessageSendToScripts, kMessageParamInt, "NetworkConnectionError") \
    X(OnFailedToConnectToMasterServer, kMessageSendToScripts, kMessageParamInt, "NetworkConnectionError") \
    X(OnDisconnectedFromMasterServer, kMessageSendToScripts, kMessageParamInt, "NetworkDisconnection") \
    X(OnMasterServerEvent, kMessageSendToScripts, kMessageParamInt, "MasterServerEvent") \
    X(OnLevelWasLoaded, kMessageSendToScripts, kMessageParamInt, nullptr) \
    X(OnApplicationPause, kMessageSendToScripts, kMessageParamBool, nullptr) \
    X(OnApplicationFocus, kMessageSendToScripts, kMessageParamBool, nullptr) \
    X(OnApplicationQuit, kMessageSendToScripts, kMessageParamNone, nullptr) \
    X(OnTerrainChanged, kMessageSendToScripts, kMessageParamInt, "TerrainChangedFlags") \
    X(SetLightmapIndex, kMessageSendToScripts, kMessageParamInt, nullptr) \
    X(ShiftLightmapIndex, kMessageSendToScripts, kMessageParamInt, nullptr) \
    X(OnDidModifyAnimatorController, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnDidModifyMotion, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnDidVelocityChange, kMessageScriptsOnlyWhenEnabled, kMessageParamVelocityChange, nullptr) \
    X(OnDidModifyAvatar, kMessageOptionsNone, kMessageParamNone, nullptr) \
    X(OnRectTransformRemoved, kMessageSendToScripts, kMessageParamNone, nullptr) \
    X(OnRectTransformDimensionsChange, kMessageSendToScripts, kMessageParamNone, nullptr)
