// What the client itself draws with.

white
{
    {
        map $whiteimage
        blendfunc blend
        rgbGen vertex
    }
}

console
{
    {
        map $whiteimage
        rgbGen const ( 0.07 0.09 0.14 )
    }
}

gfx/2d/bigchars
{
    nopicmip
    nomipmaps
    {
        map gfx/2d/bigchars.tga
        blendfunc blend
        rgbGen vertex
    }
}

// The box that stands for another runner.
gfx/runner
{
    cull none
    {
        map $whiteimage
        rgbGen vertex
    }
}
