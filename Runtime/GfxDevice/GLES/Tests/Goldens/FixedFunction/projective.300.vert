#version 300 es
    uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in lowp vec4 _glesColor;
out lowp vec4 v_color;
in highp vec4 _glesMultiTexCoord0;
out mediump vec2 v_texCoord0;
    uniform highp mat4 glstate_matrix_texture0;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;
    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;
    v_color = vertexColor;
}
