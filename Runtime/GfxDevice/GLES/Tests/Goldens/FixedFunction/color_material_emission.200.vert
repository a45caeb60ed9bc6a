    uniform highp mat4 glstate_matrix_mvp;
attribute highp vec4 _glesVertex;
attribute mediump vec3 _glesNormal;
attribute lowp vec4 _glesColor;
varying lowp vec4 v_color;
struct LightModelParameters {
    vec4 ambient;
};
struct MaterialParameters {
    vec4 emission;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float shininess;
};
uniform LightModelParameters _glesLightModel;
uniform MaterialParameters _glesFrontMaterial;

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    vec3 color        = vertexColor.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;
    float alpha = _glesFrontMaterial.diffuse.a;
    v_color = vec4(color, alpha);
}
