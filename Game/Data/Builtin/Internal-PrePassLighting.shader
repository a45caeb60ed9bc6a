// The deferred lights: each light drawn over the pixels it may light (its volume or a screen quad),
// lighting the normals buffer's normal at the position rebuilt from the depth texture with the
// light's colour, attenuation ramp, cookie and shadow. Pass 0 multiplies exp2(-light) into the LDR
// light buffer (cleared white); pass 1 adds the light into the HDR buffer (cleared black).
Shader "Hidden/Internal-PrePassLighting" {
Properties {
    _LightTexture0 ("", any) = "" {}
    _LightTextureB0 ("", 2D) = "" {}
    _ShadowMapTexture ("", any) = "" {}
}
SubShader {
    Pass {
        ZWrite Off
        Fog { Mode Off }
        Blend DstColor Zero
        Program "vp" {
            SubProgram "gles " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT_COOKIE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define SPOT 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#ifdef GL_EXT_shadow_samplers
#extension GL_EXT_shadow_samplers : require
#endif
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT_COOKIE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define SPOT 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(exp2(-light), 1.0);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT_COOKIE" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLES" }
            SubProgram "gles3" { Keywords { "POINT" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT_COOKIE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLES3" }
        }
    }
    Pass {
        ZWrite Off
        Fog { Mode Off }
        Blend One One
        Program "vp" {
            SubProgram "gles " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT_COOKIE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define SPOT 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#ifdef GL_EXT_shadow_samplers
#extension GL_EXT_shadow_samplers : require
#endif
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture2D(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture2D(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture2D(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(textureCube(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT_COOKIE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT_COOKIE" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define SPOT 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 xlv_SCREEN;
OUT highp vec3 xlv_RAY;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    // The camera-space ray (z forward) to the shape's point; a screen quad carries it as its normal.
    highp vec3 ray = (glstate_matrix_modelview0 * _glesVertex).xyz * vec3(1.0, 1.0, -1.0);
    xlv_RAY = mix(ray, _glesNormal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _LightMatrix0;
uniform highp mat4 _World2Shadow;
uniform sampler2D _LightTextureB0;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform samplerCube _LightTexture0;
#endif
#ifdef SHADOWS_CUBE
uniform highp samplerCube _ShadowMapTexture;
#endif
#if defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_SCREEN;
IN highp vec3 xlv_RAY;
highp float UnpackDistance(highp vec4 e)
{
    return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
void main ()
{
    highp vec2 uv = xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5;
    // The pixel's world position from the depth along the ray to the far plane.
    highp vec3 ray = xlv_RAY * (_ProjectionParams.z / xlv_RAY.z);
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 worldPos = (_CameraToWorld * vec4(ray * depth, 1.0)).xyz;
    highp vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    highp float atten = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 lightDir = -_LightDir.xyz;
#ifdef DIRECTIONAL_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xy).a;
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - worldPos;
    highp vec3 lightDir = normalize(toLight);
    highp float ramp = dot(toLight, toLight) * _LightPos.w;
    atten *= texture(_LightTextureB0, vec2(ramp, ramp)).a;
#ifdef SPOT
    // In front of the light (w < 0), through the cookie.
    highp vec4 cookie = _LightMatrix0 * vec4(worldPos, 1.0);
    atten *= float(cookie.w < 0.0) * texture(_LightTexture0, cookie.xy / cookie.w).a;
#endif
#ifdef POINT_COOKIE
    atten *= texture(_LightTexture0, (_LightMatrix0 * vec4(worldPos, 1.0)).xyz).a;
#endif
#ifdef SHADOWS_DEPTH
    highp vec4 shadowCoord = _World2Shadow * vec4(worldPos, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
#endif
#ifdef SHADOWS_CUBE
    highp vec3 fromLight = worldPos - _LightPos.xyz;
    highp float stored = UnpackDistance(texture(_ShadowMapTexture, fromLight));
    atten *= stored < length(fromLight) * sqrt(_LightPos.w) - 0.005 ? _LightShadowData.x : 1.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * (max(dot(lightDir, normal), 0.0) * atten);
    _glesFragColor = vec4(light, 0.0);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT_COOKIE" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLES" }
            SubProgram "gles3" { Keywords { "POINT" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT_COOKIE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLES3" }
        }
    }
}
Fallback Off
}
