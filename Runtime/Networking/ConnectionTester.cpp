#include "Runtime/Networking/ConnectionTester.h"

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtilities.h"

#include <chrono>

using namespace NetworkKit;

int64_t MonotonicSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& address)
    : m_Manager(manager), m_Address(address)
{
    ResolveServiceAddress(m_Address, "", kCannotResolveConnectionTesterMessage);
    m_Peer = RakPeerInterface::GetInstance();
    m_Peer->AttachPlugin(&m_Detection);
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(&m_Detection);
    RakPeerInterface::DestroyInstance(m_Peer);
}

int ConnectionTester::CodeForNatType(int type)
{
    static const int kCodes[NAT_TYPE_COUNT] = {kConnTestPublicIPIsConnectable, kConnTestNATPunchthroughFullCone,
                                               kConnTestNATPunchthroughAddressRestrictedCone,
                                               kConnTestLimitedNATPunchthroughPortRestricted,
                                               kConnTestLimitedNATPunchthroughSymmetric};
    return type >= 0 && type < NAT_TYPE_COUNT ? kCodes[type] : kConnTestError;
}

int64_t ConnectionTester::Now() const { return m_Clock ? m_Clock() : MonotonicSeconds(); }

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    m_Address = address;
    ResolveServiceAddress(m_Address, "", kCannotResolveConnectionTesterMessage);
    m_Result = kConnTestUndetermined;
    m_TestKind = kNoTest;
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
}

int ConnectionTester::RunTest(bool forceNATTest)
{
    if (m_Result == kConnTestError)
    {
        if (SecondsSinceStart() < kErrorHoldSeconds)
            return m_Result;
        m_Result = kConnTestUndetermined;
    }
    else if (m_Result < kConnTestUndetermined)
        return m_Result;
    if (m_TestKind != kNoTest)
        return kConnTestUndetermined;
    if (!m_Peer->IsActive())
    {
        SocketDescriptor descriptor(0, "");
        if (!m_Peer->Startup(2, 1, &descriptor, 1, -99999))
        {
            VOREL_ERROR("Failed to initialize network connection before NAT test.");
            m_Result = kConnTestError;
            return m_Result;
        }
    }
    m_StartTime = Now();
    const std::string host = m_Address.ToString(false);
    const bool hasPublic = m_HasPublicAddress ? m_HasPublicAddress() : HasPublicAddress();
    if (!hasPublic || forceNATTest)
    {
        if (!m_Peer->IsConnected(AddressOrGUID(m_Address)))
        {
            m_Manager.NetworkInfo(FormatString("Connecting to connection tester at %s", m_Address.ToString().c_str()));
            if (m_Address.binaryAddress == 0 || !m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 0, 12, 500, 0))
            {
                VOREL_ERROR("Failed to connect to connection tester during NAT test.");
                m_Result = kConnTestError;
                return m_Result;
            }
        }
        m_TestKind = kNATTest;
    }
    else
    {
        m_Manager.NetworkInfo("Starting public address connection test.");
        if (!m_Manager.IsServer())
        {
            m_Result = kConnTestPublicIPNoServerStarted;
            m_Peer->Shutdown(200, 0, LOW_PRIORITY);
            return m_Result;
        }
        if (m_Address.binaryAddress == 0 || !m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 0, 12, 500, 0))
        {
            VOREL_ERROR("Failed to connect the connection tester.");
            m_Result = kConnTestError;
            return m_Result;
        }
        m_TestKind = kPublicAddressTest;
    }
    m_Result = kConnTestUndetermined;
    return m_Result;
}

void ConnectionTester::Finish()
{
    m_TestKind = kNoTest;
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
}

void ConnectionTester::ReportConnectable()
{
    m_Result = kConnTestPublicIPIsConnectable;
    Finish();
}

void ConnectionTester::StartTest()
{
    if (m_TestKind == kNATTest)
    {
        m_Manager.NetworkInfo("Starting NAT connection test.");
        if (!m_Detection.DetectNATType(m_Address))
            VOREL_ERROR("Failed to start the NAT type detection.");
        return;
    }
    if (m_TestKind != kPublicAddressTest)
        return;
    RakPeerInterface* managerPeer = m_Manager.GetPeer();
    const uint32_t port = managerPeer && managerPeer->IsActive() ? managerPeer->GetInternalID().port : 0;
    BitStream request;
    request.Write(uint8_t(ID_CONNECTION_TEST_REQUEST));
    request.Write(port);
    m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, AddressOrGUID(m_Address), false);
    m_Manager.NetworkInfo(FormatString("Connection Tester requesting test on external IP and port %d", int(port)));
}

int ConnectionTester::Update()
{
    if (m_TestKind != kNoTest && Now() - m_StartTime > kTestTimeoutSeconds)
    {
        VOREL_LOG("Timeout during connection test");
        // Kept as the result, so the next frame does not turn the error back into "running".
        m_Result = kConnTestError;
        m_TestKind = kNoTest;
        m_Peer->Shutdown(200, 0, LOW_PRIORITY);
        return kConnTestError;
    }
    if (!m_Peer->IsActive() || m_TestKind == kNoTest)
        return m_Result;
    for (Packet* packet = m_Peer->Receive(); packet; packet = m_Peer->Receive())
    {
        const int id = packet->length > 0 ? packet->data[0] : -1;
        const std::string sender = packet->systemAddress.ToString();
        bool finished = true;
        // Only the service talks to this peer: anything from another address is ignored.
        if (packet->systemAddress != m_Address)
        {
            m_Manager.NetworkInfo(FormatString("Received invalid message type %d from connection tester at %s", id, sender.c_str()));
            finished = false;
        }
        else
            switch (id)
            {
                case ID_CONNECTION_ATTEMPT_FAILED:
                    m_Manager.NetworkInfo(FormatString("Failed to connect to connection tester at %s", sender.c_str()));
                    m_Result = kConnTestError;
                    break;
                case ID_ALREADY_CONNECTED:
                    m_Manager.NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
                    StartTest();
                    finished = false;
                    break;
                case ID_CONNECTION_REQUEST_ACCEPTED:
                    StartTest();
                    finished = false;
                    break;
                case ID_NO_FREE_INCOMING_CONNECTIONS:
                    VOREL_ERROR("The connection tester is not accepting new connections, test finished.");
                    m_Result = kConnTestError;
                    break;
                case ID_DISCONNECTION_NOTIFICATION:
                    m_Manager.NetworkInfo("Disconnected from connection tester.");
                    m_Result = kConnTestError;
                    break;
                case ID_CONNECTION_LOST:
                    VOREL_ERROR("Lost connection to connection tester.");
                    m_Result = kConnTestError;
                    break;
                case ID_CONNECTION_BANNED:
                    m_Manager.NetworkInfo("The connection tester has banned this connection.");
                    m_Result = kConnTestError;
                    break;
                case ID_NAT_TYPE_DETECTION_RESULT:
                {
                    m_Result = CodeForNatType(packet->length == 2 ? packet->data[1] : -1);
                    if (m_Result == kConnTestError)
                        VOREL_ERROR("Connection Tester returned invalid NAT type.");
                    break;
                }
                case ID_CONNECTION_TEST_PORT_BLOCKED: m_Result = kConnTestPublicIPPortBlocked; break;
                default:
                    m_Manager.NetworkInfo(FormatString("Received invalid message type %d from connection tester at %s", id, sender.c_str()));
                    finished = false;
                    break;
            }
        m_Peer->DeallocatePacket(packet);
        if (finished)
        {
            Finish();
            break;
        }
    }
    return m_Result;
}
