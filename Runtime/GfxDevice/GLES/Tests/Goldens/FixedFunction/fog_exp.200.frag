varying lowp vec4 v_color;
varying lowp vec4 _glesFogColorPreMul;
varying lowp vec4 _glesFogVar;

void main()
{
    lowp vec4 color = v_color;
    gl_FragColor = color * _glesFogVar + _glesFogColorPreMul;
}
