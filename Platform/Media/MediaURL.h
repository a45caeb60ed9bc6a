#pragma once

// The URLs the media stand-ins open: a file URL (a path) or any other URL (its text). A text that
// begins with "file://" is a file URL of the path after it.

#include <string>

class MediaURL
{
public:
    MediaURL() = default;
    // fileURLWithPath:
    static MediaURL FileURLWithPath(const std::string& path)
    {
        MediaURL url;
        url.m_IsFile = true;
        url.m_Path = path;
        url.m_Text = "file://" + path;
        return url;
    }
    // URLWithString:
    static MediaURL URLWithString(const std::string& text)
    {
        static const char kFileScheme[] = "file://";
        if (text.compare(0, sizeof(kFileScheme) - 1, kFileScheme) == 0)
            return FileURLWithPath(text.substr(sizeof(kFileScheme) - 1));
        MediaURL url;
        url.m_Text = text;
        return url;
    }

    bool IsEmpty() const { return m_Text.empty(); }
    bool IsFileURL() const { return m_IsFile; }
    // The file's path (empty for other URLs).
    const std::string& Path() const { return m_Path; }
    const std::string& AbsoluteString() const { return m_Text; }

private:
    bool m_IsFile = false;
    std::string m_Path;
    std::string m_Text;
};
