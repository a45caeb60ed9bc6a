// The sky's cloud layer: a geometry program expands cloud points and the two tessellation stages
// refine the dome; the fragment program shades them.
Shader "Vorel/Sky/Clouds" {
Properties {
    _CloudColor ("Cloud colour", Color) = (1, 1, 1, 0.8)
    _CloudTex ("Cloud shapes", 2D) = "white" {}
    _CloudScale ("Cloud scale", Vector) = (1, 1, 1, 0)
    _TessFactor ("Tessellation", Range(1, 16)) = 4
}
SubShader {
    LOD 300
    Tags { "Queue" = "Background+10" }
    Pass {
        Name "CLOUDS"
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "gles3 " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord
                Matrix 0 [glstate_matrix_mvp]
                "!!GLES3
#version 300 es
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
"
            }
        }
        Program "gp" { SubProgram "gles3 " { Vector 0 [_CloudScale] "!!GLES3 geometry" } }
        Program "hp" { SubProgram "gles3 " { Float 0 [_TessFactor] "!!GLES3 hull" } }
        Program "dp" { SubProgram "gles3 " { Matrix 0 [glstate_matrix_mvp] 4 "!!GLES3 domain" } }
        Program "fp" {
            SubProgram "gles3 " {
                Keywords { "SHADOWS_SCREEN" }
                SetTexture 0 [_CloudTex] 2D 0
                Vector 0 [_CloudColor]
                "!!GLES3
#version 300 es
precision mediump float;
uniform sampler2D _CloudTex;
uniform lowp vec4 _CloudColor;
layout(location = 0) out lowp vec4 fragColor;
void main () { fragColor = _CloudColor * texture (_CloudTex, gl_FragCoord.xy).a; }
"
            }
        }
    }
}

Fallback Off
}
