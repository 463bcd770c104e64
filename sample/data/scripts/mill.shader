// The mill's own surfaces: a screen that plays a clip, and a window onto what a camera sees, from anywhere in the yard.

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
