#include "Runtime/HostServices/CrashReportStorage.h"

#include "Platform/CrashReporter/CrashReport.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

std::string CrashReportsFolder()
{
    std::string caches = GetCachesFolderPath();
    return caches.empty() ? std::string() : caches + "/CrashReports";
}

bool IsAcceptableCrashReportName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::vector<std::string> ListCrashReports()
{
    std::vector<std::string> names;
    std::string folder = CrashReportsFolder();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return names;
    while (struct dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool GetCrashReportData(const std::string& name, double& time, std::string& text)
{
    std::vector<unsigned char> bytes;
    if (IsAcceptableCrashReportName(name))
    {
        std::ifstream in(CrashReportsFolder() + "/" + name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CrashReport report;
    if (!DecodeCrashReport(bytes.data(), bytes.size(), report))
    {
        PrintConsole("CrashReporter: failed to init crash report\n");
        return false;
    }
    text = FormatCrashReport(report, kCrashReportTextFormatStandard);
    double seconds = 0.0;
    time = GetCrashReportTimestamp(report, seconds) ? std::floor(seconds) : 0.0;
    return true;
}

bool RemoveCrashReport(const std::string& name)
{
    if (!IsAcceptableCrashReportName(name))
        return false;
    return unlink((CrashReportsFolder() + "/" + name).c_str()) == 0;
}

void InstallPlatformCrashReporter()
{
    std::string folder = CrashReportsFolder();
    if (!folder.empty())
        InstallCrashReporter(folder);
}
