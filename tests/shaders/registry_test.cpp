/*
 * Checks the tables behind shaders, skins and fonts: when a name leads back to an entry already
 * loaded, what a full table gives, and what bad names and handles produce. Printed output gathers
 * until Test_TakeOutput is called, so comparing the whole text also shows that the earlier calls
 * printed nothing else. Tests that add a script or replace an import restart the renderer before
 * relying on it.
 */
#include "base/bytes.h"
#include "base/text.h"
#include "renderer/shaders/font.h"
#include "renderer/shaders/skin.h"
#include "shaders/shader_test.h"

namespace {

using testing::HasSubstr;
using Registry = ShaderTest;

TEST_F(Registry, AShaderIsLoadedOnceForEachWayOfLightingIt) {
    const shaderRecord_t* lit = R_FindOrLoadShader("a", 1, true);
    // Case, extension and the mip request do not make a new entry, but the lightmap index does.
    EXPECT_EQ(R_FindOrLoadShader("A.jpg", 1, false), lit);
    EXPECT_NE(R_FindOrLoadShader("a", 0, true), lit);
    EXPECT_EQ(R_FindOrLoadShader("a", 2, true), R_FindOrLoadShader("a", LMINDEX_VERTEX, true));
    EXPECT_EQ(R_FindOrLoadShader("missing", 0, true), R_FindOrLoadShader("missing", LMINDEX_2D, true));
    EXPECT_EQ(lit->stages[0].layers[1].frames[0], worldLightmaps.images[1]);

    // These give handle 0, and of the three the null pointer alone prints a message.
    for (const char* name : {"missing", "", static_cast<const char*>(nullptr)}) EXPECT_EQ(RE_RegisterShader(name), 0);
    EXPECT_EQ(RE_RegisterShaderNoMip(std::string(64, 'a').c_str()), 0);
    EXPECT_EQ(R_GetShaderByHandle(-1), builtinShaders.missing);
    EXPECT_EQ(Test_TakeOutput(),
              "NULL shader\nShader name exceeds MAX_QPATH\nR_GetShaderByHandle: out of range hShader '-1'\n");
}

TEST_F(Registry, RanksFollowTheSortAndThenTheOrderOfLoading) {
    // Loaded before b, yet listed after it below, because the 2D shader has a later sort. The
    // order of loading decides between equal sorts.
    RE_RegisterShader("a");
    R_FindOrLoadShader("b", 0, true);
    for (int rank = 0; const shaderRecord_t* shader : R_SortedShaders()) EXPECT_EQ(shader->sortRank, rank++);

    Cmd_TokenizeString("shaderlist sorted");
    R_PrintShaderList();
    EXPECT_EQ(Test_TakeOutput(), "-----------------------\n"
                                 "1           gen : <default>\n"
                                 "1           gen : <cinematic>\n"
                                 "1 L MT(x)   gen : b\n"
                                 "0           gen : projectionShadow (DEFAULTED)\n"
                                 "0           gen : flareShader (DEFAULTED)\n"
                                 "0           gen : sun (DEFAULTED)\n"
                                 "1           gen : a\n"
                                 "1           gen : <stencil shadow>\n"
                                 "8 total shaders\n"
                                 "------------------\n");
}

TEST_F(Registry, AFullTableGivesTheDefaultShader) {
    // With no file readable, each number used as a name becomes a default shader that still takes
    // a slot. The loop below relies on that to end.
    test.imports.FS_ReadFile = [](const char*) { return FileBuffer{}; };
    Restart();
    while (R_Shaders().size() < MAX_SHADERS) RE_RegisterShader(std::to_string(R_Shaders().size()).c_str());
    EXPECT_EQ(R_FindOrLoadShader("more", 0, true), builtinShaders.missing);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("MAX_SHADERS hit"));
}

TEST_F(Registry, RemappingReachesEveryShaderOfTheName) {
    const shaderRecord_t* first = R_FindOrLoadShader("a", 0, true);
    const shaderRecord_t* second = R_FindOrLoadShader("a", 1, true);
    RE_RemapShader("a", "b", "1.5");
    EXPECT_EQ(first->remapTarget, R_FindLoadedShader("b"));
    EXPECT_EQ(second->remapTarget, first->remapTarget);
    // The time offset lands on the target, not on the shaders that were remapped.
    EXPECT_EQ(std::pair(first->timeOffset, first->remapTarget->timeOffset), std::pair(0.0, 1.5));

    RE_RemapShader("a", "missing", nullptr);
    EXPECT_EQ(Test_TakeOutput(), "WARNING: RE_RemapShader: new shader missing not found\n");
    // Remapping a shader to itself takes the remap away.
    RE_RemapShader("a", "a", nullptr);
    EXPECT_EQ(second->remapTarget, nullptr);
}

TEST_F(Registry, TheFlareShadersPipelinesDoNotTestDepth) {
    test.AddShaders("flareShader { { map a\nblendFunc add } }");
    Restart();
    // The script asks for no depth function, so the flag comes from the shader's role as the
    // built-in flare.
    EXPECT_TRUE(vk_copy_pipeline_def(builtinShaders.flare->stages[0].pipelines.normal).state_bits &
                STATE_DEPTH_TEST_OFF);
}

TEST_F(Registry, SkinsNameAShaderForEachSurface) {
    // The tag_ line is skipped, names are lowered, quotes allow a space, and a last line without a
    // comma still makes a surface with the default shader: three surfaces.
    test.core.AddFile("x.skin", "tag_head,\n// a comment\nHEAD,a.tga /* more */ \"left arm\",b\nlast");
    const skinRecord_t& skin = R_SkinForHandle(RE_RegisterSkin("x.skin"));
    EXPECT_EQ(R_SkinShaderForSurface(skin, "torso"), nullptr);
    EXPECT_EQ(&R_SkinForHandle(RE_RegisterSkin("X.skin")), &skin);
    // A name without .skin becomes a skin of one shader, which serves a surface it does not name.
    EXPECT_STREQ(R_SkinShaderForSurface(R_SkinForHandle(RE_RegisterSkin("c")), "torso")->name, "c");
    // A skin that fails returns 0 but keeps entry 3, as the list below shows. So 4 is the first
    // handle out of range, and it falls back to skin 0.
    EXPECT_EQ(RE_RegisterSkin("missing.skin") + RE_RegisterSkin("missing.skin"), 0);
    EXPECT_EQ(&R_SkinForHandle(4), &R_SkinForHandle(0));

    R_PrintSkinList();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("  1:x.skin (3 surfaces)\n"
                                             "       head = a\n"
                                             "       left arm = b\n"
                                             "       last = <default>\n"
                                             "  2:c (1 surfaces)\n"
                                             "        = c\n"
                                             "  3:missing.skin (0 surfaces)\n---"));

    std::string crowded;
    for (int i = 0; i < 257; ++i) crowded += Str_Format("part%i,a\n", i);
    test.core.AddFile("crowded.skin", crowded);
    EXPECT_EQ(R_SkinForHandle(RE_RegisterSkin("crowded.skin")).surfaces.size(), 256u);
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("(found 257, max is 256)"));
}

// Deliberate, see docs/choices.md: the cache is searched before the limit.
TEST_F(Registry, FontsAreReadOnceAndSixAtMost) {
    fontData_t stored = {.glyphScale = 4};
    stored.glyphs[65] = {.xAdvance = 9, .shader = 999, .shaderName = "a.tga"};
    // This leaves the name without a terminating zero, for which the glyph must get shader 0.
    std::ranges::fill(stored.glyphs[255].shaderName, 'x');
    for (int size = 12; size <= 18; ++size)
        test.core.AddFile(Str_Format("fonts/fontImage_%i.dat", size), Bytes_OfRecord(stored));
    test.core.AddFile("fonts/fontImage_5.dat", Bytes_OfRecord(stored).subspan(1));

    fontData_t font = {};
    RE_RegisterFont("any", 5, font);
    EXPECT_EQ(font.glyphScale, 0);
    EXPECT_EQ(Test_TakeOutput(), "RE_RegisterFont: FreeType code not available\n");

    // Sizes 12 to 17 take the six places; 18 is refused and leaves the font of 17 in the caller's
    // record.
    for (int size = 12; size <= 18; ++size) RE_RegisterFont("any", size, font);
    EXPECT_STREQ(font.name, "fonts/fontImage_17.dat");
    EXPECT_EQ(Test_TakeOutput(), "RE_RegisterFont: Too many fonts registered already.\n");

    // Spoiling the file shows that the next call answers from the cache. Its size of -1 is taken
    // as 12.
    test.core.AddFile("fonts/fontImage_12.dat", "gone");
    RE_RegisterFont("any", -1, font);
    EXPECT_STREQ(font.name, "fonts/fontImage_12.dat");
    EXPECT_EQ(font.glyphs[65].xAdvance, 9);
    EXPECT_EQ(font.glyphs[65].shader, RE_RegisterShaderNoMip("a"));
    EXPECT_EQ(font.glyphs[255].shader, 0);
}

}  // namespace
