#version 300 es
    uniform highp mat4 glstate_matrix_mvp;
    uniform highp mat4 glstate_matrix_modelview0;
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in lowp vec4 _glesColor;
out lowp vec4 v_color;
in highp vec4 _glesMultiTexCoord0;
out highp vec3 v_texCoord0;
    uniform highp mat4 glstate_matrix_texture0;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;
    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);
{
    vec3 n = v_texCoord0.xyz;
    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);
}
    v_color = vertexColor;
}
