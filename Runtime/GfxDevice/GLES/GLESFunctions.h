#pragma once

// The one table of every GL call the GLES code makes: the core entry points (filled from the
// linked GL ES library) and the current GlesExtensionFunctions instance (optional entry points).
// The GLES code calls GL only through GLES() and GetGlesExtensions(), so that a test layer can sit
// under the whole table (GLESCallLayer). Main thread only; filled before the device exists.
//
// This header includes the GL ES headers: include it only from the GLES sources and their tests.

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

// Core entry points: member name, GL symbol.
#define VOREL_GLES_CORE_CALLS(X)                                                                    \
    X(ActiveTexture, glActiveTexture) X(AttachShader, glAttachShader)                               \
    X(BindAttribLocation, glBindAttribLocation) X(BindBuffer, glBindBuffer)                         \
    X(BindFramebuffer, glBindFramebuffer) X(BindRenderbuffer, glBindRenderbuffer)                   \
    X(BindTexture, glBindTexture) X(BlendEquation, glBlendEquation)                                 \
    X(BlendEquationSeparate, glBlendEquationSeparate) X(BlendFunc, glBlendFunc)                     \
    X(BlendFuncSeparate, glBlendFuncSeparate) X(BufferData, glBufferData)                           \
    X(BufferSubData, glBufferSubData) X(CheckFramebufferStatus, glCheckFramebufferStatus)           \
    X(Clear, glClear) X(ClearColor, glClearColor) X(ClearDepthf, glClearDepthf)                     \
    X(ClearStencil, glClearStencil) X(ColorMask, glColorMask) X(CompileShader, glCompileShader)     \
    X(CreateProgram, glCreateProgram) X(CreateShader, glCreateShader) X(CullFace, glCullFace)       \
    X(DeleteBuffers, glDeleteBuffers) X(DeleteFramebuffers, glDeleteFramebuffers)                   \
    X(DeleteProgram, glDeleteProgram) X(DeleteRenderbuffers, glDeleteRenderbuffers)                 \
    X(DeleteShader, glDeleteShader) X(DeleteTextures, glDeleteTextures) X(DepthFunc, glDepthFunc)   \
    X(DepthMask, glDepthMask) X(Disable, glDisable)                                                 \
    X(DisableVertexAttribArray, glDisableVertexAttribArray) X(DrawArrays, glDrawArrays)             \
    X(DrawElements, glDrawElements) X(Enable, glEnable)                                             \
    X(EnableVertexAttribArray, glEnableVertexAttribArray) X(Finish, glFinish) X(Flush, glFlush)     \
    X(FramebufferRenderbuffer, glFramebufferRenderbuffer)                                           \
    X(FramebufferTexture2D, glFramebufferTexture2D) X(FrontFace, glFrontFace)                       \
    X(GenBuffers, glGenBuffers) X(GenFramebuffers, glGenFramebuffers)                               \
    X(GenRenderbuffers, glGenRenderbuffers) X(GenTextures, glGenTextures)                           \
    X(GetActiveUniform, glGetActiveUniform) X(GetError, glGetError) X(GetFloatv, glGetFloatv)       \
    X(GetIntegerv, glGetIntegerv) X(GetProgramInfoLog, glGetProgramInfoLog)                         \
    X(GetProgramiv, glGetProgramiv) X(GetShaderInfoLog, glGetShaderInfoLog)                         \
    X(GetShaderiv, glGetShaderiv) X(GetString, glGetString)                                         \
    X(GetUniformLocation, glGetUniformLocation) X(LinkProgram, glLinkProgram)                       \
    X(PixelStorei, glPixelStorei) X(PolygonOffset, glPolygonOffset) X(ReadPixels, glReadPixels)     \
    X(RenderbufferStorage, glRenderbufferStorage) X(Scissor, glScissor)                             \
    X(ShaderSource, glShaderSource) X(StencilFunc, glStencilFunc)                                   \
    X(StencilFuncSeparate, glStencilFuncSeparate) X(StencilMask, glStencilMask)                     \
    X(StencilMaskSeparate, glStencilMaskSeparate) X(StencilOp, glStencilOp)                         \
    X(StencilOpSeparate, glStencilOpSeparate) X(TexImage2D, glTexImage2D)                           \
    X(TexParameteri, glTexParameteri) X(TexSubImage2D, glTexSubImage2D)                             \
    X(TexImage3D, glTexImage3D) X(TexSubImage3D, glTexSubImage3D)                                   \
    X(CompressedTexSubImage2D, glCompressedTexSubImage2D)                                           \
    X(Uniform1fv, glUniform1fv) X(Uniform2fv, glUniform2fv) X(Uniform3fv, glUniform3fv)             \
    X(Uniform4fv, glUniform4fv) X(Uniform1i, glUniform1i) X(Uniform1iv, glUniform1iv)               \
    X(Uniform2iv, glUniform2iv) X(Uniform3iv, glUniform3iv) X(Uniform4iv, glUniform4iv)             \
    X(UniformMatrix3fv, glUniformMatrix3fv) X(UniformMatrix4fv, glUniformMatrix4fv)                 \
    X(UseProgram, glUseProgram) X(VertexAttribPointer, glVertexAttribPointer)                       \
    X(Viewport, glViewport) X(DetachShader, glDetachShader)                                        \
    X(GetActiveAttrib, glGetActiveAttrib) X(GetAttribLocation, glGetAttribLocation)                 \
    X(GetUniformfv, glGetUniformfv) X(IsProgram, glIsProgram) X(IsShader, glIsShader)             \
    X(GenerateMipmap, glGenerateMipmap) X(CompressedTexImage2D, glCompressedTexImage2D)             \
    X(CopyTexSubImage2D, glCopyTexSubImage2D) X(IsFramebuffer, glIsFramebuffer)                     \
    X(BlitFramebuffer, glBlitFramebuffer) X(InvalidateFramebuffer, glInvalidateFramebuffer)         \
    X(ReadBuffer, glReadBuffer) X(DrawBuffers, glDrawBuffers)                                       \
    X(RenderbufferStorageMultisample, glRenderbufferStorageMultisample)                             \
    X(IsTexture, glIsTexture) X(IsBuffer, glIsBuffer) X(IsRenderbuffer, glIsRenderbuffer)          \
    X(GenVertexArrays, glGenVertexArrays) X(BindVertexArray, glBindVertexArray)                     \
    X(DeleteVertexArrays, glDeleteVertexArrays)                                                     \
    X(GenTransformFeedbacks, glGenTransformFeedbacks)                                               \
    X(DeleteTransformFeedbacks, glDeleteTransformFeedbacks)                                         \
    X(BindTransformFeedback, glBindTransformFeedback)                                               \
    X(BeginTransformFeedback, glBeginTransformFeedback)                                             \
    X(EndTransformFeedback, glEndTransformFeedback)                                                 \
    X(TransformFeedbackVaryings, glTransformFeedbackVaryings)                                       \
    X(VertexAttribIPointer, glVertexAttribIPointer) X(GetUniformBlockIndex, glGetUniformBlockIndex)  \
    X(GetUniformiv, glGetUniformiv) X(GetVertexAttribiv, glGetVertexAttribiv)                       \
    X(GetVertexAttribPointerv, glGetVertexAttribPointerv)

struct GLESCoreFunctions
{
#define VOREL_GLES_CORE_MEMBER(name, symbol) decltype(&symbol) name;
    VOREL_GLES_CORE_CALLS(VOREL_GLES_CORE_MEMBER)
#undef VOREL_GLES_CORE_MEMBER
};

// Optional entry points, in table order (index, member, function type). Null = not available.
#define VOREL_GLES_EXTENSION_CALLS(X)                                                               \
    X(0, PushGroupMarker, PFNGLPUSHGROUPMARKEREXTPROC)                                              \
    X(1, PopGroupMarker, PFNGLPOPGROUPMARKEREXTPROC)                                                \
    X(2, GenQueries, PFNGLGENQUERIESEXTPROC)                                                        \
    X(3, DeleteQueries, PFNGLDELETEQUERIESEXTPROC)                                                  \
    X(4, BeginQuery, PFNGLBEGINQUERYEXTPROC)                                                        \
    X(5, EndQuery, PFNGLENDQUERYEXTPROC)                                                            \
    X(6, GetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVEXTPROC)                                          \
    X(7, GetProgramBinary, PFNGLGETPROGRAMBINARYOESPROC)                                            \
    X(8, ProgramBinary, PFNGLPROGRAMBINARYOESPROC)                                                  \
    X(9, GetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC)                                 \
    X(10, GetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC)                            \
    X(11, UniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)                                        \
    X(12, GetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC)                                        \
    X(13, BindBufferBase, PFNGLBINDBUFFERBASEPROC)                                                  \
    X(14, MapBufferRange, PFNGLMAPBUFFERRANGEEXTPROC)                                               \
    X(15, UnmapBuffer, PFNGLUNMAPBUFFEROESPROC)                                                     \
    X(16, FlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEEXTPROC)                               \
    X(17, RenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC)               \
    X(18, AlphaFunc, PFNGLALPHAFUNCQCOMPROC)                                                        \
    X(19, DebugMessageControl, PFNGLDEBUGMESSAGECONTROLKHRPROC)                                     \
    X(20, DebugMessageCallback, PFNGLDEBUGMESSAGECALLBACKKHRPROC)                                   \
    X(21, QueryCounter, PFNGLQUERYCOUNTEREXTPROC)                                                   \
    X(22, GetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VEXTPROC)                                     \
    X(23, DiscardFramebuffer, PFNGLDISCARDFRAMEBUFFEREXTPROC)                                       \
    X(24, MapBuffer, PFNGLMAPBUFFEROESPROC)                                                         \
    X(25, ResolveMultisampleFramebuffer, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC)               \
    X(26, FramebufferTexture2DMultisample, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)             \
    X(27, DrawBuffers, PFNGLDRAWBUFFERSNVPROC)

enum { kGlesExtensionEntryCount = 28 };

struct GlesExtensionFunctions
{
#define VOREL_GLES_EXT_MEMBER(index, name, type) type name;
    VOREL_GLES_EXTENSION_CALLS(VOREL_GLES_EXT_MEMBER)
#undef VOREL_GLES_EXT_MEMBER

    // Entry i of the table order, as an untyped address.
    void* GetEntry(int i) const;
    void SetEntry(int i, void* address);
    void Clear();
};

// The core table, constant-initialised with the linked library's functions (no start-up order).
extern GLESCoreFunctions g_GLESCoreFunctions;
inline GLESCoreFunctions& GLES() { return g_GLESCoreFunctions; }
// The linked library's own functions (what the table holds when no layer is installed).
const GLESCoreFunctions& GetLinkedGLESFunctions();

// The two instances and the current one (the ES 2.0 instance until ES 3.0 filling runs).
GlesExtensionFunctions& GetGles2ExtensionFunctions();
GlesExtensionFunctions& GetGles3ExtensionFunctions();
GlesExtensionFunctions& GetGlesExtensions();
void SetCurrentGlesExtensions(GlesExtensionFunctions* functions);

// The context's reset status query (glGetGraphicsResetStatus of GL_KHR_robustness or
// GL_EXT_robustness), kept beside the extension table; null when the context has none. The
// capability detection fills it; tests replace it to report a lost context.
typedef GLenum(GL_APIENTRY* GraphicsResetStatusFunctionGLES)();
GraphicsResetStatusFunctionGLES GetGraphicsResetStatusFunctionGLES();
void SetGraphicsResetStatusFunctionGLES(GraphicsResetStatusFunctionGLES function);

// The name of extension entry i, for reports ("PushGroupMarker", ...).
const char* GetGlesExtensionEntryName(int i);

// Tells the installed test layer, if any, that the GLES code has forgotten its mirror of GL
// state, so the next request of each kind reaches GL again. Costs one load when no layer listens.
typedef void (*GLESMirrorListener)();
void SetGLESMirrorListener(GLESMirrorListener listener);
void NotifyGLESMirrorInvalidated();
