#pragma once

// The network tests' lossy link: a UDP forwarder on 127.0.0.1 between clients and one server.
// Clients send to Port(); each client gets its own upstream socket towards the server, so the
// server sees one address per client. Each datagram, in either direction, is dropped, delayed
// (delay plus or minus jitter, so datagrams overtake each other) and duplicated by a random
// generator with a fixed seed. Its thread runs from construction to destruction.

#include <atomic>
#include <cstdint>
#include <memory>

struct LossyRelaySettings
{
    double lossPercent = 0;
    int delayMS = 0;  // each way
    int jitterMS = 0; // each way, uniform in [-jitter, +jitter]
    double duplicatePercent = 0;
    uint32_t seed = 12345;
};

class LossyRelay
{
public:
    // Forwards to 127.0.0.1:serverPort.
    LossyRelay(uint16_t serverPort, const LossyRelaySettings& settings);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    bool IsRunning() const;
    uint16_t Port() const;
    // Drops every datagram from now on (true) or forwards again (false).
    void SetDropAll(bool dropAll);
    uint64_t ForwardedCount() const;
    uint64_t DroppedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
