    uniform highp mat4 glstate_matrix_mvp;
    uniform highp mat4 glstate_matrix_modelview0;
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
struct LightSourceParameters {
    vec4 diffuse;
    vec4 position;
    vec3 spotDirection;
    vec4 atten;
};
uniform vec4 glstate_lightmodel_ambient;
uniform vec4 vorel_LightColor0;
uniform vec4 vorel_LightPosition0;
uniform vec4 vorel_SpotDirection0;
uniform vec4 vorel_LightAtten0;
uniform vec4 vorel_LightColor1;
uniform vec4 vorel_LightPosition1;
uniform vec4 vorel_SpotDirection1;
uniform vec4 vorel_LightAtten1;
uniform vec4 vorel_LightColor2;
uniform vec4 vorel_LightPosition2;
uniform vec4 vorel_SpotDirection2;
uniform vec4 vorel_LightAtten2;
uniform vec4 vorel_LightColor3;
uniform vec4 vorel_LightPosition3;
uniform vec4 vorel_SpotDirection3;
uniform vec4 vorel_LightAtten3;
uniform mat3 _glesNormalMatrix;

vec3 direction(vec4 from, vec4 to)
{
    return (to.xyz * from.w - from.xyz * to.w);
}

vec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)
{
    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);
    vec3 color = NdotL * _glesFrontMaterial.diffuse.rgb * light.diffuse.rgb;
    return color;
}

vec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)
{
    vec3 dirToLight = light.position.xyz;
    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);
}

vec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)
{
    vec3 dirToLight = direction(eyePosition, light.position);
    float distSqr = dot(dirToLight, dirToLight);
    float att = 1.0 / (1.0 + light.atten.z * distSqr);
    dirToLight *= inversesqrt(distSqr);
    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);
}

vec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)
{
    vec3 dirToLight = direction(eyePosition, light.position);
    float distSqr = dot(dirToLight, dirToLight);
    float att = 1.0 / (1.0 + light.atten.z * distSqr);
    dirToLight *= inversesqrt(distSqr);
    float rho = max(dot(dirToLight, light.spotDirection), 0.0);
    float spotAtt = (rho - light.atten.x) * light.atten.y;
    spotAtt = clamp(spotAtt, 0.0, 1.0);
    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);
}

void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    vec4 vertexColor = _glesColor;
    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;
    vec3 color        = _glesFrontMaterial.emission.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;
    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);
    LightSourceParameters light0;
    light0.diffuse = vorel_LightColor0;
    light0.position = vorel_LightPosition0;
    light0.spotDirection = vorel_SpotDirection0.xyz;
    light0.atten = vorel_LightAtten0;
    color += computeSpotLight(light0, eyePosition, eyeNormal, vertexColor);
    LightSourceParameters light1;
    light1.diffuse = vorel_LightColor1;
    light1.position = vorel_LightPosition1;
    light1.spotDirection = vorel_SpotDirection1.xyz;
    light1.atten = vorel_LightAtten1;
    color += computeDirLight(light1, eyeNormal, vertexColor);
    LightSourceParameters light2;
    light2.diffuse = vorel_LightColor2;
    light2.position = vorel_LightPosition2;
    light2.spotDirection = vorel_SpotDirection2.xyz;
    light2.atten = vorel_LightAtten2;
    color += computePointLight(light2, eyePosition, eyeNormal, vertexColor);
    LightSourceParameters light3;
    light3.diffuse = vorel_LightColor3;
    light3.position = vorel_LightPosition3;
    light3.spotDirection = vorel_SpotDirection3.xyz;
    light3.atten = vorel_LightAtten3;
    color += computeSpotLight(light3, eyePosition, eyeNormal, vertexColor);
    float alpha = _glesFrontMaterial.diffuse.a;
    v_color = vec4(color, alpha);
}
