// The test services' program:
//
//   NetServices --role facilitator|proxy|tester|master [--address A] [--port P] [--verbose]
//               [--time-limit S] [--hostile H]
//               [--punch-delay MS] (facilitator)  [--relay-ports N] [--password P] (proxy)
//               [--second-address B] (tester)
//               [--seed-type T --seed-rows N] [--seed-malformed] [--redirect M:P,F:P] [--message T] (master)
//   NetServices --role lossy --target-port P [--loss PERCENT] [--delay MS] [--jitter MS]
//               [--duplicates PERCENT] [--seed S] [--time-limit S]
//   NetServices --role rpc-attacker --target-port P --hostile ATTACK [--scene-view N] [--linger S]
//
// Exit status 0 after a signal or the time limit, 1 when the role cannot start, 2 on a usage error.

#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Tools/NetServices/NetServices.h"

#include <cstdio>

int main(int argc, char** argv)
{
    NetServices::Options options;
    std::string error;
    if (!NetServices::ParseOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "NetServices: %s\n", error.c_str());
        return 2;
    }
    // The services are test hosts: nothing they send leaves the loopback range.
    NetworkKit::RakPeerInterface::SetLoopbackOnly(true);
    NetServices::StartClock(options.timeLimitSeconds);
    if (options.role == "facilitator")
    {
        if (options.port < 0)
            options.port = 50005;
        return NetServices::RunFacilitator(options);
    }
    if (options.role == "proxy")
    {
        if (options.port < 0)
            options.port = 10746;
        return NetServices::RunProxy(options);
    }
    if (options.role == "tester")
    {
        if (options.port < 0)
            options.port = 10737;
        return NetServices::RunConnectionTester(options);
    }
    if (options.role == "master")
    {
        if (options.port < 0)
            options.port = 23466;
        return NetServices::RunMasterServer(options);
    }
    if (options.role == "lossy")
        return NetServices::RunLossyLink(options);
    if (options.role == "rpc-attacker")
        return NetServices::RunRPCAttacker(options);
    std::fprintf(stderr, "NetServices: unknown role %s\n", options.role.c_str());
    return 2;
}
