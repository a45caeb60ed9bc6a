#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/PassState.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cstdlib>
#include <cstring>

namespace RuntimeShaderDetail
{
ShaderLookupHooks g_Hooks;
bool g_HaveHooks = false;
std::vector<Shader*> g_BuildsInProgress;

struct QueueName
{
    const char* name;
    int queue;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// Restores the current shader name when a nested build changed it.
class CurrentShaderNameScope
{
public:
    CurrentShaderNameScope() : m_Saved(g_CurrentShaderName) {}
    ~CurrentShaderNameScope() { g_CurrentShaderName = m_Saved; }
    CurrentShaderNameScope(const CurrentShaderNameScope&) = delete;
    CurrentShaderNameScope& operator=(const CurrentShaderNameScope&) = delete;

private:
    std::string m_Saved;
};
} // namespace RuntimeShaderDetail

using namespace RuntimeShaderDetail;

void SetShaderLookupHooks(const ShaderLookupHooks* hooks)
{
    g_HaveHooks = hooks != nullptr;
    g_Hooks = hooks ? *hooks : ShaderLookupHooks();
}

const ShaderLookupHooks* GetShaderLookupHooks()
{
    return g_HaveHooks ? &g_Hooks : nullptr;
}

ShaderBuildInProgress::ShaderBuildInProgress(Shader* shader) : m_Shader(shader)
{
    if (shader)
        g_BuildsInProgress.push_back(shader);
}

ShaderBuildInProgress::~ShaderBuildInProgress()
{
    if (m_Shader == nullptr)
        return;
    for (size_t i = g_BuildsInProgress.size(); i-- > 0;)
        if (g_BuildsInProgress[i] == m_Shader)
        {
            g_BuildsInProgress.erase(g_BuildsInProgress.begin() + (std::ptrdiff_t)i);
            break;
        }
}

bool ShaderBuildInProgress::IsInProgress(const Shader* shader)
{
    for (Shader* s : g_BuildsInProgress)
        if (s == shader)
            return true;
    return false;
}

void EnsureShaderParsed(Shader* shader)
{
    if (shader == nullptr || !g_HaveHooks || g_Hooks.parseIfNeeded == nullptr)
        return;
    CurrentShaderNameScope keep;
    g_Hooks.parseIfNeeded(shader);
}

Shader* ResolveShaderByName(const std::string& name, ShaderReferenceList* list, bool searchListOnly)
{
    if (!g_HaveHooks)
        return nullptr;
    CurrentShaderNameScope keep;
    if (searchListOnly)
    {
        if (list == nullptr || g_Hooks.getReferenceCount == nullptr || g_Hooks.getReference == nullptr)
            return nullptr;
        const char* current = g_Hooks.getCurrentNameOfLegacyName ? g_Hooks.getCurrentNameOfLegacyName(name) : nullptr;
        const size_t count = g_Hooks.getReferenceCount(list);
        for (size_t i = 0; i < count; ++i)
        {
            Shader* shader = g_Hooks.getReference(list, i);
            if (shader == nullptr || ShaderBuildInProgress::IsInProgress(shader))
                continue;
            EnsureShaderParsed(shader);
            const char* shaderName = g_Hooks.getName ? g_Hooks.getName(shader) : nullptr;
            if (shaderName == nullptr)
                continue;
            if (name == shaderName || (current && strcmp(current, shaderName) == 0))
                return shader;
        }
        return nullptr;
    }
    Shader* shader = g_Hooks.findShader ? g_Hooks.findShader(name) : nullptr;
    if (shader == nullptr || ShaderBuildInProgress::IsInProgress(shader))
        return nullptr;
    EnsureShaderParsed(shader);
    if (list && g_Hooks.addReference)
        g_Hooks.addReference(list, shader);
    return shader;
}

bool ParseQueueName(const std::string& text, int& outQueue)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (const QueueName& q : kQueueNames)
    {
        const size_t n = strlen(q.name);
        if (upper.size() < n || upper.compare(0, n, q.name) != 0)
            continue;
        if (upper.size() == n)
        {
            outQueue = q.queue;
            return true;
        }
        const char* start = upper.c_str() + n;
        char* end = nullptr;
        const long number = strtol(start, &end, 10);
        if (end != start)
        {
            outQueue = q.queue + (int)number;
            return true;
        }
    }
    return false;
}

namespace Tintscript
{
RuntimeShader::RuntimeShader()
    : m_SubShaders(kMemShader), m_PathSubShaders{-1, -1, -1, -1}, m_ActiveSubShader(0), m_Queue(2000),
      m_MaximumLOD(-1), m_IgnoreProjector(false), m_StateKeyProperties(kMemDynamicArray), m_DefaultProperties(nullptr)
{
}

RuntimeShader::~RuntimeShader()
{
    if (m_DefaultProperties)
        ThreadSharedObjectRelease(m_DefaultProperties);
    for (SubShader* s : m_SubShaders)
        delete s;
}

void RuntimeShader::ReleaseDeviceObjects()
{
    for (SubShader* s : m_SubShaders)
        s->ReleaseDeviceObjects();
}

int32_t RuntimeShader::GetTag(int32_t tag, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
        return GetActiveSubShader().GetTag(tag);
    for (SubShader* s : m_SubShaders)
    {
        const int32_t v = s->GetTag(tag);
        if (v != -1)
            return v;
    }
    return -1;
}

const std::string* RuntimeShader::FindDependency(const std::string& name) const
{
    for (const std::pair<std::string, std::string>& d : m_Dependencies)
        if (d.first == name)
            return &d.second;
    return nullptr;
}

int RuntimeShader::GetSubShaderQueue(int index) const
{
    const int q = m_SubShaders[index]->m_Queue;
    return q == -1 ? m_Queue : q;
}

PropertySheet* RuntimeShader::CreatePropertySheet() const
{
    return m_DefaultProperties ? new PropertySheet(*m_DefaultProperties) : new PropertySheet();
}

void RuntimeShader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    ChooseSubShaders();
}

void RuntimeShader::ChooseSubShaders()
{
    for (SubShader* s : m_SubShaders)
        s->Setup();
    const int limit = m_MaximumLOD == -1 ? g_GlobalMaximumLOD : m_MaximumLOD;
    m_ActiveSubShader = -1;
    const int count = (int)m_SubShaders.size();
    for (int p = 0; p < 4; ++p)
    {
        m_PathSubShaders[p] = -1;
        for (int i = 0; i < count; ++i)
        {
            const SubShader& s = *m_SubShaders[i];
            if (s.m_LOD > limit)
                continue;
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = i;
            if (s.m_PathFlags & (1u << p))
            {
                m_PathSubShaders[p] = i;
                break;
            }
        }
    }
    const int checked[3] = {0, 2, 3};
    for (int p : checked)
    {
        if (m_PathSubShaders[p] == -1)
            continue;
        for (int q = 0; q < p; ++q)
            if (m_PathSubShaders[q] != -1 && m_PathSubShaders[q] < m_PathSubShaders[p])
            {
                m_PathSubShaders[p] = -1;
                break;
            }
    }
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;

    m_Queue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    // Looked up without registering: a text no shader used matches no tag.
    const int32_t queueTag = FindShaderTagID("QUEUE");
    const int32_t ignoreProjectorTag = FindShaderTagID("IGNOREPROJECTOR");
    const int32_t trueValue = FindShaderTagID("true");
    const SubShader& active = GetActiveSubShader();
    const int32_t queue = queueTag == -1 ? -1 : active.GetTag(queueTag);
    if (queue != -1)
    {
        const std::string text = GetShaderTagName(queue);
        int value;
        if (ParseQueueName(text, value))
            m_Queue = value;
        else
            VOREL_ERROR("Undefined Queue: '" + text + "'");
    }
    m_IgnoreProjector = ignoreProjectorTag != -1 && trueValue != -1 && active.GetTag(ignoreProjectorTag) == trueValue;
}

void RuntimeShader::ResolveFallback(ShaderReferenceList* list, bool searchListOnly)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = ResolveShaderByName(m_FallbackName, list, searchListOnly);
    const ShaderLookupHooks* hooks = GetShaderLookupHooks();
    RuntimeShader* other = fallback && hooks && hooks->getRuntimeShader ? hooks->getRuntimeShader(fallback) : nullptr;
    if (other == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", g_CurrentShaderName.c_str(), m_FallbackName.c_str());
        return;
    }
    for (SubShader* s : other->m_SubShaders)
        m_SubShaders.push_back(SubShader::Clone(*s));
}

void RuntimeShader::ResolveDependencies(ShaderReferenceList* list, bool searchListOnly)
{
    for (const std::pair<std::string, std::string>& d : m_Dependencies)
        if (ResolveShaderByName(d.second, list, searchListOnly) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", g_CurrentShaderName.c_str(),
                         d.first.c_str(), d.second.c_str());
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(m_DefaultProperties))
            continue;
        delete m_SubShaders[i];
        memmove(m_SubShaders.data() + i, m_SubShaders.data() + i + 1, (m_SubShaders.size() - i - 1) * sizeof(SubShader*));
        m_SubShaders.pop_back();
    }
    for (SubShader* s : m_SubShaders)
    {
        s->UpdateChannelMask(m_DefaultProperties);
        for (Pass* p : s->m_Passes)
            p->m_State.CollectPropertyReferences(m_DefaultProperties, m_StateKeyProperties);
    }
}

void RuntimeShader::PrepareStateObjects(int32_t stateKey, const PropertySheet* sheet)
{
    for (SubShader* s : m_SubShaders)
        for (Pass* p : s->m_Passes)
            p->m_State.GetStateObjects(stateKey, sheet);
}
} // namespace Tintscript
