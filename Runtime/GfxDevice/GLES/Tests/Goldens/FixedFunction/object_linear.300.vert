#version 300 es
    uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in lowp vec4 _glesColor;
out lowp vec4 v_color;
in highp vec4 _glesMultiTexCoord0;
out highp vec4 v_texGenObjCoord0;
    uniform highp mat4 glstate_matrix_texture0;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    v_texGenObjCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;
    v_color = vertexColor;
}
