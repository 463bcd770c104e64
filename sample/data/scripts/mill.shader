// The mill's own surfaces: a screen that plays a clip, a window onto what a camera sees, from anywhere in the yard,
// and the marks of the teleporter and the jump pad.

textures/mill/screen
{
    surfaceParm nolightmap
    surfaceParm nodlight
    {
        videoMap mill.roq
    }
}

textures/mill/window
{
    portal
    surfaceParm nolightmap
    surfaceParm nodlight
    {
        map $whiteimage
        blendFunc filter
        alphaGen portal 1024
        depthWrite
    }
}

textures/mill/gate
{
    surfaceParm trans
    surfaceParm nolightmap
    surfaceParm nodlight
    cull none
    {
        map textures/course/water
        blendFunc add
        rgbGen const ( 0.25 0.4 0.8 )
        tcMod scroll 0.1 0.7
    }
}

textures/mill/pad
{
    polygonOffset
    {
        map $lightmap
        rgbGen identity
    }
    {
        map textures/course/bronze
        blendFunc filter
    }
    {
        map textures/course/chequers
        blendFunc add
        rgbGen const ( 0.25 0.18 0.05 )
    }
}
