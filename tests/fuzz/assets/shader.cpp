/*
 * Reads the input twice, first as a shader script and then as a skin. The shader named "s" is put
 * through the steps of a draw without a device: a batch is begun, filled with one quad and
 * deformed, and then each stage layer computes its colours and texture coordinates.
 */
#include "fuzz/assets/one_file.h"
#include "fuzz/fuzzer.h"
#include "renderer/backend/batch.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/skin.h"
#include "renderer/shaders/stage_data.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string_view text : {
             "s { cull none\nsort 4\nsurfaceParm fog\nfogParms ( 1 0 0 ) 9\nskyParms a 9 -\nclampTime 2\n"
             "y3map_sun 1 1 1 1 2 3\nif ( $r_gamma == 1 && \"a\" < b ) { map $lightmap } elif ( 0 ) portal\nelse { } }",
             "s { deformVertexes wave 9 sin 0 1 0 1\ndeformVertexes autosprite2\ndeformVertexes normal 1 1\n"
             "{ map *white\nrgbGen wave noise 0 1 0 1\nalphaGen portal 9\ntcGen vector ( 1 0 0 ) ( 0 1 0 )\n"
             "tcMod turb 0 1 0 1\ntcMod stretch sin 0 1 0 1\ntcMod rotate 9\ntcMod transform 1 2 3 4 5 6\n}\n"
             "{ animMap 2 *black *fog\nblendFunc add\nrgbGen const ( 1 1 0 )\ntcGen environment firstPerson } }",
             "s { deformVertexes text1\ndeformVertexes bulge 1 2 3\ndeformVertexes move 1 1 1 square 0 1 0 1\n"
             "{ map $whiteimage\nalphaFunc GT0\ndepthFragment\nalphaGen lightingSpecular\ntcMod scroll 1 1\n}\n"
             "{ screenMap *fog\nblendFunc GL_DST_COLOR GL_SRC_ALPHA\ndepthWrite\ntcGen environment } }",
             "tag_a,\nhead,a // b\n\"c d\",e /* f */",
         }) {
        // The range ends with the text, so the literal's closing zero is not part of the seed.
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

// The input is a script whose shader "s" is evaluated over a quad, and then a skin.
void Fuzz_Run(std::span<const uint8_t> input) {
    Test_Catch([input] {
        // The listing callback cuts the folder and its slash off this name: with "scripts" that is
        // 8 characters, which leaves "input.shaderx".
        Fuzz_StartRenderer("scripts/input.shaderx", input);
        RB_BeginSurface(R_FindOrLoadShader("s", LMINDEX_NONE, true), 0);
        // A fixed time, so that waves and scrolling give the same values whenever an input is run
        // again.
        tess.shaderTime = 1234.5;
        RB_AddQuad({100, 0, 0}, {0, 10, 0}, {0, 0, 40}, RGBA_WHITE);
        RB_DeformBatch();
        for (const stageRecord_t& stage : tess.shader->stages) {
            for (int i = 0; i < stage.layerCount; ++i) {
                RB_BindLayerImage(stage.layers[i]);
                RB_ComputeStageColors(i, stage.layers[i]);
                RB_ComputeStageTexCoords(i, stage.layers[i]);
            }
        }
        // The bytes stay and only the name changes, since the file callback answers to one name at
        // a time. An error raised by the shader leaves the lambda before this, and the skin is
        // then not read.
        fuzz_file.name = "input.skin";
        RE_RegisterSkin("input.skin");
    });
}
