#version 300 es
    uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
in mediump vec3 _glesNormal;
in lowp vec4 _glesColor;
out lowp vec4 v_color;
uniform highp vec4 _glesFogParams;
uniform lowp vec4 _glesFogColor;
out lowp vec4 _glesFogColorPreMul;
out lowp vec4 _glesFogVar;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); _glesFogVar.a = 1.0;
    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);
    v_color = vertexColor;
}
