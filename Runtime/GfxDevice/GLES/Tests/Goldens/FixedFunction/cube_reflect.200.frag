varying lowp vec4 v_color;
varying highp vec3 v_texCoord0;
uniform samplerCube u_sampler0;
uniform lowp vec4 _glesTextureEnvColor0;

void main()
{
    lowp vec4 color = v_color;
    {
        /* Combiner 0 */
        lowp vec4 texture = textureCube(u_sampler0, v_texCoord0);
        lowp vec4 prev = v_color;
        color = (texture).rgba * (prev).rgba;
    }
    gl_FragColor = color;
}
