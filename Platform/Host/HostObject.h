#pragma once

#include "Platform/Host/PlatformValue.h"

#include <atomic>
#include <cstdint>
#include <string>

// The host's reference-counted objects, the ones managed code holds through the platform bridge:
// an object starts with one reference; Retain adds one, Release drops one and deletes the object
// with the last. Counting is atomic, so references may be dropped on any thread.
class HostObject
{
public:
    HostObject() : m_RetainCount(1) {}
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    HostObject* Retain();
    void Release();
    int32_t GetRetainCount() const { return m_RetainCount.load(std::memory_order_relaxed); }

protected:
    virtual ~HostObject() {}

private:
    std::atomic<int32_t> m_RetainCount;
};

// A failure the platform reports: code, localized description and failure reason.
class HostError : public HostObject
{
public:
    HostError(int64_t code, const std::string& description, const std::string& failureReason)
        : m_Code(code), m_Description(description), m_FailureReason(failureReason) {}

    int64_t GetCode() const { return m_Code; }
    const std::string& GetLocalizedDescription() const { return m_Description; }
    const std::string& GetLocalizedFailureReason() const { return m_FailureReason; }

private:
    int64_t m_Code;
    std::string m_Description;
    std::string m_FailureReason;
};

// A posted notification: its name, the posting object (may be null, not retained) and user info.
class HostNotification : public HostObject
{
public:
    HostNotification(const std::string& name, const void* object, const PlatformValue& userInfo)
        : m_Name(name), m_Object(object), m_UserInfo(userInfo) {}

    const std::string& GetName() const { return m_Name; }
    const void* GetObject() const { return m_Object; }
    const PlatformValue& GetUserInfo() const { return m_UserInfo; }

private:
    std::string m_Name;
    const void* m_Object;
    PlatformValue m_UserInfo;
};
