#pragma once

// The kit's use of the ENet library, without ENet's headers: ENet is initialised once per process
// with allocation callbacks that give every block the memory label Network, while any peer (or a
// test's own ENet host) holds it. Any thread.

namespace NetworkKit
{
// False when ENet cannot be initialised (logged).
bool AcquireENet();
void ReleaseENet();

// The protocol word every connect of the kit carries, and the channel layout of a connection:
// reliable ordered on 0 to 7, unreliable sequenced on 8 to 15, reliable on 16, unreliable on 17,
// the kit's control messages on 18.
const unsigned int kKitProtocolWord = 0x564E4B31u;
const int kKitSequencedChannel0 = 8;
const int kKitReliableChannel = 16;
const int kKitUnreliableChannel = 17;
const int kKitControlChannel = 18;
const int kKitChannelCount = 19;

// Control messages (first byte on the control channel); addresses in the bit stream's form.
enum KitControlMessage : unsigned char
{
    kKitHello = 1,    // u64 GUID, u16 password length, password, the address dialled
    kKitAccept = 2,   // u64 GUID, the client's address as the server saw it
    kKitRefuse = 3,   // u8 the refusal's message ID
    kKitClockPing = 4, // u64 sender's clock in microseconds
    kKitClockPong = 5  // u64 the echoed time, u64 responder's clock in microseconds
};

// Unconnected datagrams start with these four bytes (a first byte no ENet header of the kit has),
// then a type: 1 ping (u8 only-when-accepting, u64 the pinger's ms), 2 pong (u64 the echoed ms,
// u64 the responder's ms).
const unsigned char kKitOfflineMagic[4] = {0x7F, 'V', 'N', 'K'};
} // namespace NetworkKit
