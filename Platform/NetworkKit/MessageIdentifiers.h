#pragma once

// The first byte of every packet the kit delivers or sends on behalf of the engine. Values up to
// 126 are the kit's own; the engine's messages start at ID_USER_PACKET_ENUM.

namespace NetworkKit
{
enum DefaultMessageIDTypes : unsigned char
{
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    // Named for the callers' tables; the kit has no encryption and never produces it.
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    // Named for the callers' tables; the kit keeps no ban list and never produces it.
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    // Named for the callers' tables; the kit has no tamper detection and never produces it.
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    // The lightweight database: the client's query, row update and row removal, and the server's
    // table reply, unknown table and wrong password.
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    // A plug-in's unconnected datagram (RakPeerInterface::SendUnconnected), the bytes after the ID.
    ID_UNCONNECTED_DATAGRAM = 105,
    // NAT-type detection: the client's request (its bound address) and its report of the probes
    // that arrived; the service answers ID_NAT_TYPE_DETECTION_RESULT.
    ID_NAT_TYPE_DETECTION_REQUEST = 106,
    ID_NAT_TYPE_DETECTION_REPORT = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    // Punch-through with the NAT facilitator: the initiator's request naming the target GUID, and
    // the facilitator's instruction to both sides (behind ID_TIMESTAMP: when to start punching).
    ID_NAT_PUNCHTHROUGH_REQUEST = 109,
    ID_NAT_CONNECT_AT_TIME = 110,
    ID_USER_PACKET_ENUM = 127
};

// The relay headers the RPC variant writes before an RPC packet.
const unsigned char ID_RELAY_FROM_CLIENT = 133;
const unsigned char ID_RELAY_FROM_SERVER = 134;
} // namespace NetworkKit
