// The course's surfaces that are more than a picture under a lightmap.

textures/course/sky
{
    surfaceParm sky
    surfaceParm noimpact
    y3map_sun 1 0.85 0.63 100 236 52
    skyparms env/afternoon 512 -
    {
        map textures/course/clouds
        blendFunc blend
        tcMod scale 3 3
        tcMod scroll 0.006 0.003
    }
}

textures/course/water
{
    surfaceParm water
    surfaceParm trans
    surfaceParm nomarks
    cull none
    {
        map textures/course/water
        blendFunc blend
        tcMod turb 0 0.03 0 0.2
        tcMod scroll 0.02 0.01
    }
    {
        map textures/course/water
        blendFunc blend
        tcMod scale -0.6 0.7
        tcMod scroll 0.01 -0.015
    }
}

textures/course/depths
{
    surfaceParm fog
    fogParms ( 0.04 0.33 0.42 ) 640
}

textures/course/steam
{
    surfaceParm fog
    fogParms ( 0.62 0.55 0.48 ) 320
}

// It only tints the view behind it, and keeps the wall from being drawn over that.
textures/course/mirror
{
    portal
    surfaceParm nomarks
    {
        map $whiteimage
        blendFunc filter
        rgbGen const ( 0.86 0.93 0.95 )
        depthWrite
    }
}

textures/course/chequers
{
    polygonOffset
    {
        map $lightmap
        rgbGen identity
    }
    {
        map textures/course/chequers
        blendFunc filter
    }
}

textures/course/lamp
{
    {
        map $whiteimage
        rgbGen const ( 1 0.86 0.55 )
    }
}

textures/course/ivy
{
    surfaceParm nomarks
    cull none
    {
        clampmap textures/course/ivy
        alphaFunc GE128
        rgbGen exactVertex
    }
}

textures/course/banner
{
    surfaceParm nomarks
    cull none
    deformVertexes wave 48 sin 0 1 0 0.4
    {
        clampmap textures/course/banner
        alphaFunc GE128
        rgbGen exactVertex
    }
}

models/course/brass
{
    {
        map textures/course/brass
        tcGen environment
        rgbGen lightingDiffuse
    }
    {
        map textures/course/brass
        tcGen environment
        blendFunc add
        rgbGen const ( 0.3 0.3 0.3 )
    }
}

// The renderer asks for these three by name.

flareShader
{
    cull none
    {
        clampmap textures/course/glow
        blendFunc add
        rgbGen vertex
    }
}

sun
{
    cull none
    {
        clampmap textures/course/glow
        blendFunc add
    }
}

projectionShadow
{
    polygonOffset
    deformVertexes projectionShadow
    {
        map $whiteimage
        blendFunc GL_ONE GL_ZERO
        rgbGen const ( 0.1 0.1 0.12 )
    }
}
