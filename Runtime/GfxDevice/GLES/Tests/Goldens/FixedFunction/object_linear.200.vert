    uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute lowp vec4 _glesColor;
varying lowp vec4 v_color;
attribute highp vec4 _glesMultiTexCoord0;
varying highp vec4 v_texGenObjCoord0;
    uniform highp mat4 glstate_matrix_texture0;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    v_texGenObjCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;
    v_color = vertexColor;
}
