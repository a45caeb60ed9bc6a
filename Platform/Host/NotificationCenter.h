#pragma once

#include "Platform/Host/HostObject.h"

#include <functional>
#include <string>
#include <vector>

// The host's notification centre: observers register for a name and are called synchronously, in
// registration order, by the thread that posts (the main thread in this system). An observer
// removed while a notification is being delivered is not called after its removal; one added
// meanwhile first hears the next post.
class NotificationCenter
{
public:
    typedef std::function<void(const HostNotification&)> Observer;
    typedef int ObserverToken;

    // The process-wide default centre.
    static NotificationCenter& Default();

    // An empty name observes every notification. The token is never 0.
    ObserverToken AddObserver(const std::string& name, Observer observer);
    void RemoveObserver(ObserverToken token);
    void RemoveAllObservers();

    void Post(const std::string& name, const void* object = nullptr, const PlatformValue& userInfo = PlatformValue());
    void Post(const HostNotification& notification);

    int GetObserverCount() const { return static_cast<int>(m_Observers.size()); }

private:
    struct Entry
    {
        ObserverToken token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> m_Observers;
    ObserverToken m_NextToken = 1;
};
