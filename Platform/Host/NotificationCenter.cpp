#include "Platform/Host/NotificationCenter.h"

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverToken NotificationCenter::AddObserver(const std::string& name, Observer observer)
{
    ObserverToken token = m_NextToken++;
    m_Observers.push_back(Entry{token, name, std::move(observer)});
    return token;
}

void NotificationCenter::RemoveObserver(ObserverToken token)
{
    for (size_t i = 0; i < m_Observers.size(); ++i)
    {
        if (m_Observers[i].token == token)
        {
            m_Observers.erase(m_Observers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void NotificationCenter::RemoveAllObservers()
{
    m_Observers.clear();
}

void NotificationCenter::Post(const std::string& name, const void* object, const PlatformValue& userInfo)
{
    HostNotification* notification = new HostNotification(name, object, userInfo);
    Post(*notification);
    notification->Release();
}

void NotificationCenter::Post(const HostNotification& notification)
{
    // Deliver to the observers present now; each is looked up again by token before its call, so
    // that removals made by earlier observers hold.
    std::vector<ObserverToken> targets;
    for (const Entry& e : m_Observers)
    {
        if (e.name.empty() || e.name == notification.GetName())
            targets.push_back(e.token);
    }
    for (ObserverToken token : targets)
    {
        Observer call;
        for (const Entry& e : m_Observers)
        {
            if (e.token == token)
            {
                call = e.observer;
                break;
            }
        }
        if (call)
            call(notification);
    }
}
