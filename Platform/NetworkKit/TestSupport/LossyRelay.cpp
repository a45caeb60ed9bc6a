// The forwarder's thread polls the front socket and every upstream socket, schedules each datagram
// it keeps at its delivery time and sends what is due; at most 200,000 datagrams wait.

#include "Platform/NetworkKit/TestSupport/LossyRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

namespace
{
uint64_t NowUS()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

int BoundSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001u);
    address.sin_port = 0;
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}
} // namespace

struct LossyRelay::Impl
{
    struct Scheduled
    {
        uint64_t dueUS;
        uint64_t order;
        int fd;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        bool operator>(const Scheduled& o) const { return dueUS > o.dueUS || (dueUS == o.dueUS && order > o.order); }
    };

    LossyRelaySettings settings;
    sockaddr_in server = {};
    int front = -1;
    uint16_t port = 0;
    std::map<uint64_t, int> upstreamOf;     // client address -> upstream socket
    std::map<int, sockaddr_in> clientOf;    // upstream socket -> client address
    std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<Scheduled>> due;
    std::mt19937 random;
    uint64_t order = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> dropAll{false};
    std::atomic<uint64_t> forwarded{0};
    std::atomic<uint64_t> dropped{0};
    std::thread thread;

    static uint64_t Key(const sockaddr_in& a) { return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port; }

    void Schedule(int fd, const sockaddr_in& to, const uint8_t* data, size_t length)
    {
        std::uniform_real_distribution<double> percent(0.0, 100.0);
        std::uniform_int_distribution<int> jitter(-settings.jitterMS, settings.jitterMS);
        if (dropAll.load() || percent(random) < settings.lossPercent || due.size() > 200000)
        {
            ++dropped;
            return;
        }
        const int copies = percent(random) < settings.duplicatePercent ? 2 : 1;
        for (int i = 0; i < copies; ++i)
        {
            const int delay = std::max(0, settings.delayMS + (settings.jitterMS ? jitter(random) : 0));
            due.push(Scheduled{NowUS() + uint64_t(delay) * 1000, order++, fd, to, std::vector<uint8_t>(data, data + length)});
        }
    }

    void Run()
    {
        std::vector<uint8_t> buffer(65536);
        while (!stop.load())
        {
            std::vector<pollfd> fds;
            fds.push_back({front, POLLIN, 0});
            for (const auto& entry : clientOf)
                fds.push_back({entry.first, POLLIN, 0});
            int waitMS = 5;
            if (!due.empty())
            {
                const uint64_t now = NowUS();
                waitMS = due.top().dueUS <= now ? 0 : int(std::min<uint64_t>(5, (due.top().dueUS - now) / 1000 + 1));
            }
            poll(fds.data(), fds.size(), waitMS);
            for (const pollfd& p : fds)
            {
                if (!(p.revents & POLLIN))
                    continue;
                for (int burst = 0; burst < 256; ++burst)
                {
                    sockaddr_in from = {};
                    socklen_t fromLength = sizeof(from);
                    const ssize_t n = recvfrom(p.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                    if (n < 0)
                        break;
                    if (p.fd == front)
                    {
                        auto it = upstreamOf.find(Key(from));
                        int up;
                        if (it == upstreamOf.end())
                        {
                            up = BoundSocket();
                            if (up < 0)
                                continue;
                            upstreamOf[Key(from)] = up;
                            clientOf[up] = from;
                        }
                        else
                            up = it->second;
                        Schedule(up, server, buffer.data(), size_t(n));
                    }
                    else
                        Schedule(front, clientOf[p.fd], buffer.data(), size_t(n));
                }
            }
            const uint64_t now = NowUS();
            while (!due.empty() && due.top().dueUS <= now)
            {
                const Scheduled& s = due.top();
                sendto(s.fd, s.bytes.data(), s.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&s.to), sizeof(s.to));
                ++forwarded;
                due.pop();
            }
        }
    }
};

LossyRelay::LossyRelay(uint16_t serverPort, const LossyRelaySettings& settings) : m_Impl(new Impl)
{
    Impl& m = *m_Impl;
    m.settings = settings;
    m.random.seed(settings.seed);
    m.server.sin_family = AF_INET;
    m.server.sin_addr.s_addr = htonl(0x7F000001u);
    m.server.sin_port = htons(serverPort);
    m.front = BoundSocket();
    if (m.front < 0)
        return;
    sockaddr_in bound = {};
    socklen_t length = sizeof(bound);
    getsockname(m.front, reinterpret_cast<sockaddr*>(&bound), &length);
    m.port = ntohs(bound.sin_port);
    m.thread = std::thread([&m] { m.Run(); });
}

LossyRelay::~LossyRelay()
{
    Impl& m = *m_Impl;
    m.stop.store(true);
    if (m.thread.joinable())
        m.thread.join();
    for (const auto& entry : m.clientOf)
        close(entry.first);
    if (m.front >= 0)
        close(m.front);
}

bool LossyRelay::IsRunning() const { return m_Impl->port != 0; }
uint16_t LossyRelay::Port() const { return m_Impl->port; }
void LossyRelay::SetDropAll(bool dropAll) { m_Impl->dropAll.store(dropAll); }
uint64_t LossyRelay::ForwardedCount() const { return m_Impl->forwarded.load(); }
uint64_t LossyRelay::DroppedCount() const { return m_Impl->dropped.load(); }
