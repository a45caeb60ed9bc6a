// The texture widget's default under 1 soft-clipping panel(s):
// the pass of "Hidden/UIKit/Colored 1" under a name of its own.
Shader "Hidden/UIKit/Texture 1" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    UsePass "Hidden/UIKit/Colored 1/BASE"
}
Fallback Off
}
