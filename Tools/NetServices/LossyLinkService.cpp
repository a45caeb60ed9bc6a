// The lossy link role: the kit tests' forwarder (drops, delays with jitter and duplicates each
// datagram, both ways) as a process of its own, so player processes can play through it.

#include "Platform/NetworkKit/TestSupport/LossyRelay.h"
#include "Tools/NetServices/NetServices.h"

#include <chrono>
#include <thread>

namespace NetServices
{
int RunLossyLink(const Options& options)
{
    if (options.targetPort <= 0)
    {
        LogLine("lossy link: --target-port names no server port");
        return 1;
    }
    LossyRelaySettings settings;
    settings.lossPercent = options.lossPercent;
    settings.delayMS = options.delayMS;
    settings.jitterMS = options.jitterMS;
    settings.duplicatePercent = options.duplicatePercent;
    settings.seed = options.seed;
    LossyRelay relay(uint16_t(options.targetPort), settings);
    if (!relay.IsRunning())
    {
        LogLine("lossy link: cannot bind a UDP socket on 127.0.0.1");
        return 1;
    }
    ReportPort(relay.Port());
    while (Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    LogLine("lossy link: %llu datagrams forwarded, %llu dropped", (unsigned long long)relay.ForwardedCount(),
            (unsigned long long)relay.DroppedCount());
    return 0;
}
} // namespace NetServices
