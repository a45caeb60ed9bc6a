#pragma once

// The fixture of the GLSL program tests: a Mesa context with detected capabilities (the
// temporary-cache folder in a fresh XDG_CACHE_HOME, the binary cache off unless asked for), a
// state mirror, built-in values and fog record standing in for the device, and log capture.

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GlslProgramTest : public GLESContextTest
{
protected:
    // Context, capabilities and the device stand-in; keepCacheFolder reuses XDG_CACHE_HOME as set.
    bool Start(int level, bool binaryCache = false, bool keepCacheFolder = false)
    {
        if (!CreateContext(level))
            return false;
        // The built-in name tables, as the engine's start-up builds them before any program.
        InitBuiltinShaderParamNames();
        m_SavedCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
        m_HadCache = getenv("XDG_CACHE_HOME") != nullptr;
        if (!keepCacheFolder)
        {
            char pattern[] = "/tmp/vorel-glsl-XXXXXX";
            m_Folder = mkdtemp(pattern);
            setenv("XDG_CACHE_HOME", m_Folder.c_str(), 1);
        }
        GraphicsCaps& caps = GetGraphicsCaps();
        caps = GraphicsCaps();
        {
            LogRecorder quiet(LogRecorder::kConsole);
            if (level == 3)
                DetectGles30Caps(caps);
            else
                DetectGles20Caps(caps);
        }
        if (!binaryCache)
            caps.gles.hasProgramBinaryCache = false;
        caps.maxVertexAttributes = 16;
        caps.maxTexImageUnits = 8;
        caps.gles.maxVertexTextureImageUnits = 16;
        m_State.reset(new DeviceStateGLES20);
        InitDeviceStateGLES(*m_State);
        ResetDeviceStateCacheGLES(*m_State);
        m_Builtins.reset(new BuiltinShaderParamValues);
        m_Values.state = m_State.get();
        m_Values.builtins = m_Builtins.get();
        m_Values.fog = &m_Fog;
        SetGlslDeviceValuesGLES(&m_Values);
        g_CurrentShaderName = "Test/Program";
        return true;
    }

    void TearDown() override
    {
        m_Programs.clear();
        m_Output.reset();
        for (TextureID id : m_Textures)
        {
            GLuint name = (GLuint)GetOrCreateGLTextureName(id);
            glDeleteTextures(1, &name);
            GLTextureNameMap::Remove(id);
        }
        glUseProgram(0);
        SetGlslDeviceValuesGLES(nullptr);
        m_State.reset();
        GetGraphicsCaps() = GraphicsCaps();
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        if (!m_Folder.empty())
        {
            if (m_HadCache)
                setenv("XDG_CACHE_HOME", m_SavedCache.c_str(), 1);
            else
                unsetenv("XDG_CACHE_HOME");
            DeleteFileOrDirectory(m_Folder);
        }
        g_CurrentShaderName.clear();
        GLESContextTest::TearDown();
    }

    // A new program from the text (prefix removed), with the logs of its creation in m_Log (log
    // entries) and m_Console (console lines).
    GlslGpuProgramGLES* Create(const std::string& text)
    {
        LogRecorder log(LogRecorder::kScriptLog);
        LogRecorder console(LogRecorder::kConsole);
        m_Output.reset(new CreateGpuProgramOutput);
        m_Programs.emplace_back(new GlslGpuProgramGLES(text, *m_Output));
        m_Params = m_Output->parameters;
        if (m_Params == nullptr)
            m_Params = &m_Output->CreateParameters();
        if (m_Output->channelAssigns == nullptr)
            m_Output->CreateChannelAssigns();
        m_Log.clear();
        for (const std::string& e : log.Messages())
            m_Log += e;
        m_Console = console.Text();
        for (int k = 0; k < 4; ++k)
            m_FogParams[k].reset(new GpuProgramParameters);
        return m_Programs.back().get();
    }

    // PrepareFogVariant with the mode's own parameter record; logs land in m_Log / m_Console.
    int PrepareFog(GlslGpuProgramGLES& p, int mode)
    {
        LogRecorder log(LogRecorder::kScriptLog);
        LogRecorder console(LogRecorder::kConsole);
        const int result = PrepareFogVariant(p, mode, *m_FogParams[mode & 3], *m_Output->channelAssigns);
        m_Log.clear();
        for (const std::string& e : log.Messages())
            m_Log += e;
        m_Console = console.Text();
        return result;
    }
    GpuProgramParameters& FogParams(int mode) { return mode == 0 ? *m_Params : *m_FogParams[mode & 3]; }

    // A full-screen quad through attribute 0 (client memory, no buffer bound).
    static void DrawQuad()
    {
        static const float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
    }

    std::unique_ptr<DeviceStateGLES20> m_State;
    std::unique_ptr<BuiltinShaderParamValues> m_Builtins;
    GfxFogParams m_Fog;
    GlslDeviceValuesGLES m_Values;
    std::unique_ptr<CreateGpuProgramOutput> m_Output;
    GpuProgramParameters* m_Params = nullptr;
    std::unique_ptr<GpuProgramParameters> m_FogParams[4];
    std::vector<std::unique_ptr<GlslGpuProgramGLES>> m_Programs;
    std::vector<TextureID> m_Textures;
    std::string m_Log, m_Console, m_Folder, m_SavedCache;
    bool m_HadCache = false;
};
