#version 300 es
in lowp vec4 v_color;
uniform lowp float _glesAlphaTestReference;
out lowp vec4 _glesFragColor;

void main()
{
    lowp vec4 color = v_color;
    _glesFragColor = color;
    if (color.a >_glesAlphaTestReference)
        discard;
}
