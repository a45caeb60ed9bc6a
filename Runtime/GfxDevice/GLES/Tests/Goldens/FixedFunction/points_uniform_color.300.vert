#version 300 es
    uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
uniform lowp vec4 _glesFFColor;
out lowp vec4 v_color;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    gl_PointSize = 1.0;
    vec4 vertexColor = _glesFFColor;
    v_color = vertexColor;
}
