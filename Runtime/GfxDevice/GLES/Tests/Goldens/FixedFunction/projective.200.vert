    uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute lowp vec4 _glesColor;
varying lowp vec4 v_color;
attribute highp vec4 _glesMultiTexCoord0;
varying mediump vec2 v_texCoord0;
    uniform highp mat4 glstate_matrix_texture0;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;
    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;
    v_color = vertexColor;
}
