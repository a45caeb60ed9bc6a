// The screen-space shadow blur with its taps turned a quarter turn on every other pixel (a
// checkerboard), which breaks up the tap pattern at the same cost; otherwise as
// Hidden/Shadow-ScreenBlur.
Shader "Hidden/Shadow-ScreenBlurRotated" {
Properties {
    _MainTex ("Base", 2D) = "white" {}
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Blend Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
uniform highp vec4 vorel_ShadowBlurParams;
varying highp vec2 xlv_TEXCOORD0;
highp vec2 tapOffset (highp vec4 o)
{
    highp float odd = fract(dot(floor(gl_FragCoord.xy), vec2(0.5, 0.5)));
    return odd > 0.25 ? vec2(-o.y, o.x) : o.xy;
}
void main ()
{
    lowp vec4 centre = texture2D(_MainTex, xlv_TEXCOORD0);
    highp float range = max(vorel_ShadowBlurParams.x, 0.0001);
    highp float sum = 0.0;
    highp float weight = 0.0;
    lowp vec4 s0 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets0));
    lowp vec4 s1 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets1));
    lowp vec4 s2 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets2));
    lowp vec4 s3 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets3));
    lowp vec4 s4 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets4));
    lowp vec4 s5 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets5));
    lowp vec4 s6 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets6));
    lowp vec4 s7 = texture2D(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets7));
    highp float w0 = clamp(1.0 - abs(s0.g - centre.g) / range, 0.0, 1.0);
    sum += s0.r * w0;
    weight += w0;
    highp float w1 = clamp(1.0 - abs(s1.g - centre.g) / range, 0.0, 1.0);
    sum += s1.r * w1;
    weight += w1;
    highp float w2 = clamp(1.0 - abs(s2.g - centre.g) / range, 0.0, 1.0);
    sum += s2.r * w2;
    weight += w2;
    highp float w3 = clamp(1.0 - abs(s3.g - centre.g) / range, 0.0, 1.0);
    sum += s3.r * w3;
    weight += w3;
    highp float w4 = clamp(1.0 - abs(s4.g - centre.g) / range, 0.0, 1.0);
    sum += s4.r * w4;
    weight += w4;
    highp float w5 = clamp(1.0 - abs(s5.g - centre.g) / range, 0.0, 1.0);
    sum += s5.r * w5;
    weight += w5;
    highp float w6 = clamp(1.0 - abs(s6.g - centre.g) / range, 0.0, 1.0);
    sum += s6.r * w6;
    weight += w6;
    highp float w7 = clamp(1.0 - abs(s7.g - centre.g) / range, 0.0, 1.0);
    sum += s7.r * w7;
    weight += w7;
    highp float shadow = weight > 0.0 ? sum / weight : centre.r;
    gl_FragColor = vec4(shadow, centre.gba);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _BlurOffsets0;
uniform highp vec4 _BlurOffsets1;
uniform highp vec4 _BlurOffsets2;
uniform highp vec4 _BlurOffsets3;
uniform highp vec4 _BlurOffsets4;
uniform highp vec4 _BlurOffsets5;
uniform highp vec4 _BlurOffsets6;
uniform highp vec4 _BlurOffsets7;
uniform highp vec4 vorel_ShadowBlurParams;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
highp vec2 tapOffset (highp vec4 o)
{
    highp float odd = fract(dot(floor(gl_FragCoord.xy), vec2(0.5, 0.5)));
    return odd > 0.25 ? vec2(-o.y, o.x) : o.xy;
}
void main ()
{
    lowp vec4 centre = texture(_MainTex, xlv_TEXCOORD0);
    highp float range = max(vorel_ShadowBlurParams.x, 0.0001);
    highp float sum = 0.0;
    highp float weight = 0.0;
    lowp vec4 s0 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets0));
    lowp vec4 s1 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets1));
    lowp vec4 s2 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets2));
    lowp vec4 s3 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets3));
    lowp vec4 s4 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets4));
    lowp vec4 s5 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets5));
    lowp vec4 s6 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets6));
    lowp vec4 s7 = texture(_MainTex, xlv_TEXCOORD0 + tapOffset(_BlurOffsets7));
    highp float w0 = clamp(1.0 - abs(s0.g - centre.g) / range, 0.0, 1.0);
    sum += s0.r * w0;
    weight += w0;
    highp float w1 = clamp(1.0 - abs(s1.g - centre.g) / range, 0.0, 1.0);
    sum += s1.r * w1;
    weight += w1;
    highp float w2 = clamp(1.0 - abs(s2.g - centre.g) / range, 0.0, 1.0);
    sum += s2.r * w2;
    weight += w2;
    highp float w3 = clamp(1.0 - abs(s3.g - centre.g) / range, 0.0, 1.0);
    sum += s3.r * w3;
    weight += w3;
    highp float w4 = clamp(1.0 - abs(s4.g - centre.g) / range, 0.0, 1.0);
    sum += s4.r * w4;
    weight += w4;
    highp float w5 = clamp(1.0 - abs(s5.g - centre.g) / range, 0.0, 1.0);
    sum += s5.r * w5;
    weight += w5;
    highp float w6 = clamp(1.0 - abs(s6.g - centre.g) / range, 0.0, 1.0);
    sum += s6.r * w6;
    weight += w6;
    highp float w7 = clamp(1.0 - abs(s7.g - centre.g) / range, 0.0, 1.0);
    sum += s7.r * w7;
    weight += w7;
    highp float shadow = weight > 0.0 ? sum / weight : centre.r;
    _glesFragColor = vec4(shadow, centre.gba);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES" }
            SubProgram "gles3" { "!!GLES3" }
        }
    }
}
Fallback Off
}
