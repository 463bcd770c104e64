// The see-through faces that show triggers, player clips and slick floors, in the colours of their corners.

tcRenderShader
{
    nopicmip
    cull none
    polygonOffset
    {
        map $whiteimage
        blendFunc blend
        rgbGen vertex
        alphaGen const 0.35
    }
}
