#include "Tools/NetServices/NetServices.h"

#include "Platform/NetworkKit/RakPeerInterface.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace NetServices
{
namespace
{
std::atomic<bool> g_Stop{false};
std::chrono::steady_clock::time_point g_Deadline;

void OnSignal(int) { g_Stop.store(true); }
} // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--verbose")
            options.verbose = true;
        else if (flag == "--seed-malformed")
            options.seedMalformed = true;
        else if (!hasValue)
        {
            error = "missing value after " + flag;
            return false;
        }
        else if (flag == "--role")
            options.role = argv[++i];
        else if (flag == "--address")
            options.address = argv[++i];
        else if (flag == "--port")
            options.port = std::atoi(argv[++i]);
        else if (flag == "--second-address")
            options.secondAddress = argv[++i];
        else if (flag == "--time-limit")
            options.timeLimitSeconds = std::atof(argv[++i]);
        else if (flag == "--hostile")
            options.hostile = argv[++i];
        else if (flag == "--seed-type")
            options.seedType = argv[++i];
        else if (flag == "--seed-rows")
            options.seedRows = std::atoi(argv[++i]);
        else if (flag == "--redirect")
            options.redirect = argv[++i];
        else if (flag == "--message")
            options.message = argv[++i];
        else if (flag == "--punch-delay")
            options.punchDelayMS = std::atoi(argv[++i]);
        else if (flag == "--relay-ports")
            options.relayPorts = std::atoi(argv[++i]);
        else if (flag == "--password")
            options.password = argv[++i];
        else if (flag == "--target-port")
            options.targetPort = std::atoi(argv[++i]);
        else if (flag == "--loss")
            options.lossPercent = std::atof(argv[++i]);
        else if (flag == "--delay")
            options.delayMS = std::atoi(argv[++i]);
        else if (flag == "--jitter")
            options.jitterMS = std::atoi(argv[++i]);
        else if (flag == "--duplicates")
            options.duplicatePercent = std::atof(argv[++i]);
        else if (flag == "--scene-view")
            options.sceneViewID = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (flag == "--linger")
            options.lingerSeconds = std::atof(argv[++i]);
        else if (flag == "--seed")
            options.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else
        {
            error = "unknown option " + flag;
            return false;
        }
    }
    if (options.role.empty())
    {
        error = "no --role given";
        return false;
    }
    if (options.port < -1 || options.port > 65534 || !(options.timeLimitSeconds > 0) || options.seedRows < 0 ||
        options.seedRows > 10000 || options.punchDelayMS < 0 || options.punchDelayMS > 5000 || options.relayPorts < 0 ||
        options.relayPorts > 1000 || options.password.size() > 256 || options.targetPort < 0 ||
        options.targetPort > 65535 || !(options.lossPercent >= 0 && options.lossPercent <= 100) || options.delayMS < 0 ||
        options.delayMS > 10000 || options.jitterMS < 0 || options.jitterMS > options.delayMS ||
        !(options.duplicatePercent >= 0 && options.duplicatePercent <= 100))
    {
        error = "port, time limit, delay, pool, password or link fault out of range";
        return false;
    }
    return true;
}

void LogLine(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ReportPort(int port)
{
    std::printf("PORT %d\n", port);
    std::fflush(stdout);
}

void StartClock(double timeLimitSeconds)
{
    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);
    g_Deadline = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(int64_t(timeLimitSeconds * 1000.0));
}

bool Running() { return !g_Stop.load() && std::chrono::steady_clock::now() < g_Deadline; }

NetworkKit::RakPeerInterface* StartListening(const Options& options, unsigned short maxConnections, const char* role)
{
    NetworkKit::RakPeerInterface* peer = NetworkKit::RakPeerInterface::GetInstance();
    NetworkKit::SocketDescriptor descriptor(uint16_t(options.port), options.address.c_str());
    if (!peer->Startup(maxConnections, 1, &descriptor, 1))
    {
        LogLine("%s: cannot listen on %s:%d", role, options.address.c_str(), options.port);
        NetworkKit::RakPeerInterface::DestroyInstance(peer);
        return nullptr;
    }
    peer->SetMaximumIncomingConnections(maxConnections);
    return peer;
}

void ServePackets(NetworkKit::RakPeerInterface& peer, const std::function<void(NetworkKit::Packet&)>& handle,
                  const std::function<bool()>& afterPass)
{
    while (Running())
    {
        bool idle = true;
        for (NetworkKit::Packet* packet = peer.Receive(); packet; packet = peer.Receive())
        {
            idle = false;
            handle(*packet);
            peer.DeallocatePacket(packet);
        }
        if (afterPass && afterPass())
            idle = false;
        if (idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    peer.Shutdown(100);
}
} // namespace NetServices
