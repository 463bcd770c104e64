/*
 * Compiles small shader scripts and checks the records that come out: sort, state bits, images,
 * warnings, and which definition of a name wins. The table tests pass a script body to Compile and
 * compare Describe's one-line summary, so a new case is often just one more row. Later tests cover
 * merging, the collapse for vertex light and the stage chosen for dynamic lights. Tests on script
 * files fill the file system, start or restart, and look shaders up by name.
 */
#include "abi/surface.h"
#include "base/text.h"
#include "renderer/state.h"
#include "renderer/vulkan/draw.h"
#include "shaders/shader_test.h"

namespace {

using testing::HasSubstr;
using Scripts = ShaderTest;

// Each stage's state bits and images.
std::string Describe(const shaderRecord_t& shader) {
    std::string text = Str_Format("%s %g", shader.isDefaulted ? "broken" : "sort", shader.sort);
    for (const stageRecord_t& stage : shader.stages) {
        text += Str_Format(" | %x", stage.stateBits);
        for (const texLayer_t& layer : std::span{stage.layers}.first(stage.layerCount))
            text += Str_Format(" %s", layer.frames[0]->name);
    }
    return text;
}

struct scriptCase_t {
    const char* body;
    const char* result;
    const char* warning = "";
};

// The bits are hexadecimal and combine: 100 is the depth write, 22 add, 13 filter and 65 blend, so
// 113 is a filter stage that also writes depth. Blend with depthWrite keeps the 100 under an
// explicit sort such as banner, but loses it where the sort is worked out as 3.01 or 4. Without
// stages a script is broken unless it is a sky or a fog.
constexpr scriptCase_t PLAIN_SCRIPTS[] = {
    {"{ map a }", "sort 3 | 100 a"},
    {"yer_editorimage x; Y3MAP_anything 1 2; tessSize 9; light 1; { MAP a; blendFunc GL_ONE GL_ZERO }",
     "sort 3 | 100 a"},
    {"{ map a; blendFunc add }", "sort 9 | 22 a"},
    {"{ map a; depthWrite; blendFunc filter }", "sort 5 | 113 a"},
    {"{ map a; blendFunc blend; depthWrite }", "sort 3.01 | 65 a"},
    {"polygonOffset; { map a; blendFunc blend; depthWrite }", "sort 4 | 65 a"},
    {"sort banner; { map a; blendFunc blend; depthWrite }", "sort 6 | 165 a"},
    {"{ map a; blendFunc GL_ZERO GL_ONE_MINUS_SRC_COLOR; rgbGen exactVertex; depthWrite }", "sort 5 | 41 a"},
    {"sort 11.5; { map a; alphaFunc GE128; depthFunc equal }", "sort 11.5 | 3900 a"},
    {"portal; { map a; blendFunc GL_SRC_ALPHA_SATURATE GL_ONE_MINUS_DST_ALPHA }", "sort 1 | 89 a"},
    {"skyParms - 0 -", "sort 2"},
    {"surfaceParm fog; fogParms ( 1 0 0 ) 50 more words", "sort 7"},
    {"{ map $whiteimage; rgbGen identity } { map a; blendFunc filter }", "sort 3 | 100 a"},
    {"{ videoMap none } { map b; blendFunc add }", "sort 9 | 22 b", "could not load 'none' for 'videoMap' keyword"},

    // What a line lacks is not taken from the next one.
    {"y3map_sun 1 1 1; cull; { map a; rgbGen const; blendFunc add }", "sort 9 | 22 a", "missing cull parms in"},
    {"{ map a; blendFunc GL_ONE; alphaFunc GT0 }", "sort 3 | 1100 a", "missing parm for blendFunc in shader 's'"},
    {"{ map a; blendFunc GL_SRC_COLOR GL_ONE }", "sort 9 | 22 a", "'GL_SRC_COLOR' in shader 's', substituting GL_ONE"},
    {"{ map a; alphaFunc GT1 }", "sort 3 | 100 a", "invalid alphaFunc name 'GT1'"},
    {"{ map a; rgbGen wave cos 0 1 0 1 }", "sort 3 | 100 a", "invalid genfunc name 'cos'"},
    {"{ map a; tcMod turb 1 2; }", "sort 3 | 100 a", "missing tcMod turb in"},
    {"{ animMap 1 a a a a a a a a b; }", "sort 3 | 100 a", "(found 9, max is 8)"},
    {"deformVertexes text; deformVertexes x; deformVertexes move; deformVertexes autosprite; { map a }",
     "sort 3 | 100 a", "MAX_SHADER_DEFORMS in 's'"},

    {"surfaceParm water", "broken 7"},
    {"{ map a } { map d }", "broken 3 | 100 a", "R_FindImageFile could not find 'd' in shader 's'"},
    {"{ map; }", "broken 7", "missing parameter for 'map' keyword"},
    {"{ depthFragment }", "broken 7", "unknown parameter 'depthFragment'"},
    {"if ( 1 ) { map a }", "broken 7", "unknown general shader parameter 'if' in 's'"},
    {"fogParms 1 0 0 50", "broken 7", "missing parenthesis"},
    {"{ } { } { } { } { } { } { } { } { }", "broken 7", "too many stages in shader s (max is 8)"},
};

// Conditions belong to .shaderx files; in a .shader the word if breaks the shader. && and || have
// equal weight and apply from the left: 1 || 1 && 0 is (1 || 1) && 0, false, so the elif is taken.
// Bare numbers compare by value, so 010 equals 10, while quotes make it a comparison of text,
// where they differ. Of several true branches the first wins.
constexpr scriptCase_t EXTENDED_SCRIPTS[] = {
    {"if ( $vid_width == 160 ) { map a } else { map b }", "sort 3 | 100 a"},
    {"if ( $r_picmip ) { map a } else { map b }", "sort 3 | 100 b"},
    {"if ( 0 ); sort 10; elif ( 1 ); sort 11; elif ( 1 ); sort 12; else; sort 13; { map a }", "sort 11 | 100 a"},
    {"if ( 1 || 1 && 0 ) { map a } elif ( 010 == 10 && -1 < 0 && 2 >= 2 ) { map b }", "sort 3 | 100 b"},
    {"if ( \"010\" == 10 || \"$r_gamma\" == 1 || \"\" ) { map a } elif ( $r_drawBuffer > \"GL_A\" ) { map b }",
     "sort 3 | 100 b"},
    {"{ animMap 1 b a a a a a a a a; }", "sort 3 | 100 b"},
    {"if ( 1 ) { map a } else { map b } else { map c }", "broken 3 | 100 a", "unexpected 'else' in 's'"},
    {"if 1", "broken 7", "expecting '(' in 's'"},
    {"if ( )", "broken 7", "expecting lvalue"},
    {"if ( 1 == )", "broken 7", "expecting rvalue"},
    {"if ( 1 * 2 )", "broken 7", "unexpected operator '*'"},
    {"if ( 1 == 2 3 )", "broken 7", "expecting ')' in shader s\nWARNING: error parsing condition in 's'"},
};

TEST_F(Scripts, GiveTheirSortStagesAndWarnings) {
    const auto check = [this](const scriptCase_t& row, const char* extension) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(Describe(Compile(row.body, extension)), row.result);
        const std::string output = Test_TakeOutput();
        EXPECT_THAT(output, HasSubstr(row.warning));
        // An empty warning is a substring of any output, so this line is what catches a warning
        // that the row does not expect.
        EXPECT_EQ(output.empty(), !*row.warning) << output;
    };
    for (const scriptCase_t& row : PLAIN_SCRIPTS) check(row, ".shader");
    for (const scriptCase_t& row : EXTENDED_SCRIPTS) check(row, ".shaderx");

    // Too many tcMods raise an error instead of leaving a broken shader, so this case cannot be a
    // table row.
    EXPECT_EQ(Test_ErrorOf([this] { Compile("{ tcMod rotate 1; tcMod x; tcMod x; tcMod x; tcMod x; }"); }),
              "ERROR: too many tcMod stages in shader 's'");
}

TEST_F(Scripts, SetTheShadersOwnProperties) {
    test.AddImage("box_up", RGBA_WHITE);
    const shaderRecord_t& shader =
        Compile("surfaceParm nodlight; surfaceParm nodrop; surfaceParm unheard; cull back; noMipmaps; skyParms box 0 -;"
                "y3map_sun 1 1 1 100 90 30; { clampMap a }");

    EXPECT_EQ(shader.surfaceFlags, SURF_NODLIGHT);
    EXPECT_EQ(shader.contentFlags, CONTENTS_NODROP);
    EXPECT_EQ(shader.cullMode, CULL_BACK_SIDED);
    EXPECT_EQ(shader.cloudHeight, 512);
    EXPECT_STREQ(shader.outerSky[4]->name, "box_up.tga");
    EXPECT_EQ(shader.outerSky[5], standardImages.missing);
    EXPECT_EQ(shader.innerSky[0], nullptr);
    EXPECT_EQ(shader.stages[0].layers[0].frames[0]->flags, IMAGE_CLAMP_TO_EDGE);
    // The last two numbers are a heading of 90 and an elevation of 30 degrees: cos 90 * cos 30 =
    // 0, sin 90 * cos 30 = 0.866, sin 30 = 0.5.
    EXPECT_LT(Vec3_Distance(renderer.sunDirection, {0, 0.866f, 0.5f}), 0.001f);
}

// Deliberate, see docs/choices.md: definitions take precedence by kind, then by place.
TEST_F(Scripts, AreChosenByKindOfFileThenByPlace) {
    const auto define = [](const char* name, int sort) {
        return Str_Format("%s\n{\nsort %i\n{ map a }\n}\n", name, sort);
    };
    const std::vector<zipMember_t> files = [&] {
        std::vector<zipMember_t> members;
        const auto add = [&](const std::string& name, const std::string& text) {
            members.push_back({"scripts/" + name, {text.begin(), text.end()}});
        };
        add("1.shader", define("twice", 1) + define("twice", 2) + define("first", 3) + define("extended", 4));
        // Stray words before a definition leave the file usable. At the end of a file they cost it
        // its definitions, as an unclosed brace does, so lost and open are not found.
        add("2.shader", "stray words\n" + define("first", 5) + define("kept", 6));
        add("3.shader", define("lost", 7) + "stray words\n");
        add("4.shader", define("open", 8) + "unclosed {\n");
        add("5.shaderx", define("EXTENDED", 9));
        return members;
    }();
    test.core.AddFile("scripts.pk3", Test_MakeZip(files));
    Test_Run("fs_restart");
    test.StartWithoutDevice();
    EXPECT_THAT(Test_TakeOutput(), HasSubstr("Ignoring entire file 'scripts/3.shader' due to error.\n"));

    // The name first is taken from whichever file is listed earlier, so the expected sort is
    // worked out from the listing and not assumed.
    const std::vector<std::string> listed = test.imports.FS_ListPathFiles("scripts", ".shader");
    const bool oneIsListedFirst = std::ranges::find(listed, "1.shader") < std::ranges::find(listed, "2.shader");
    // Within one file the later definition wins, so twice is 2. The .shaderx beats the .shader,
    // even with its name in capitals, so extended is 9.
    const std::pair<const char*, float> SORTS[] = {
        {"twice", 2}, {"first", oneIsListedFirst ? 3 : 5}, {"kept.tga", 6}, {"extended", 9}};
    for (const auto& [name, sort] : SORTS) EXPECT_EQ(R_GetShaderByHandle(RE_RegisterShader(name))->sort, sort) << name;
    EXPECT_EQ(RE_RegisterShader("lost"), 0);
    EXPECT_EQ(RE_RegisterShader("open"), 0);
}

// Deliberate, see docs/choices.md: a known flaw is mended by file length.
TEST_F(Scripts, AKnownFlawIsCommentedOutOfItsOwnFileOnly) {
    // Overwriting spaces keeps the length at 116073, on which the mending depends. The shader s
    // lies past the flaw, so it is found only if the unclosed braces before it are commented out.
    std::string text(116073, ' ');
    const std::string flawed = "textures/sfx/xfinalfog\r\n{ {\r\n";
    const std::string sound = "s { { map a } }";
    text.replace(93457, flawed.size(), flawed).replace(94000, sound.size(), sound);

    test.core.AddFile("scripts/sfx.shader", text);
    Restart();
    EXPECT_NE(RE_RegisterShader("s"), 0);

    // One byte more and the file is no longer recognised, so the open braces swallow s.
    test.core.AddFile("scripts/sfx.shader", text + ' ');
    Restart();
    EXPECT_EQ(RE_RegisterShader("s"), 0);
}

TEST_F(Scripts, StagesMergeWhereOneDrawCanDoTheirWork) {
    // An opaque stage takes in two more layers, and a fourth map starts a new stage; an additive
    // first stage takes in just one. A change of blend, an alpha test or a different depth test
    // keeps stages apart. A lightmap with rgbGen identity can trade places with the texture, as
    // the product is the same.
    const scriptCase_t CASES[] = {
        {"{ map $lightmap; rgbGen identity } { map a; blendFunc filter }", "sort 3 | 100 a *lightmap"},
        {"{ map $lightmap } { map a; blendFunc filter }", "sort 3 | 100 *lightmap a"},
        {"{ map a } { map b; blendFunc add } { map c; blendFunc add } { map a; blendFunc add }",
         "sort 3 | 100 a b c | 22 a"},
        {"{ map a; blendFunc add } { map b; blendFunc add } { map c; blendFunc add }", "sort 9 | 22 a b | 22 c"},
        {"{ map a } { map b; blendFunc add } { map c; blendFunc filter }", "sort 3 | 100 a b | 13 c"},
        {"{ map a; alphaFunc GT0 } { map b; alphaFunc GT0; blendFunc add }", "sort 3 | 1100 a | 1022 b"},
        {"{ map a } { map b; depthFunc equal; blendFunc add }", "sort 3 | 100 a | 822 b"},
    };
    for (const scriptCase_t& row : CASES) EXPECT_EQ(Describe(Compile(row.body, ".shader", 0)), row.result) << row.body;

    // With the detail stage dropped, a and c become neighbours and merge.
    Cvar_Set("r_detailtextures", "0");
    EXPECT_EQ(Describe(Compile("{ map a } { map b; detail } { map c; blendFunc add }")), "sort 3 | 100 a c");
}

TEST_F(Scripts, VertexLightLeavesOneStage) {
    Cvar_Set("r_vertexLight", "1");
    const auto collapsed = [this](const char* body, int lightmap) {
        // This load puts the script in place under 2D lighting. The flag is set afterwards, so the
        // load for the wanted lightmap is the one that runs with vertex light allowed.
        Compile(body, ".shaderx", LMINDEX_2D);
        renderer.vertexLightAllowed = true;
        const shaderRecord_t& shader = *R_FindOrLoadShader("s", lightmap, true);
        return std::pair{Describe(shader), shader.stages[0].layers[0].rgbGen};
    };
    using result_t = std::pair<std::string, rgbGen_t>;
    // Of the four stages b is kept, ahead of the lightmap, the scrolling texture and the later c.
    // The lightmap index then decides between exact vertex colours and diffuse lighting.
    constexpr const char* WALL = "{ map $lightmap } { map a; tcMod scroll 1 1; } { map b; blendFunc filter } { map c }";
    EXPECT_EQ(collapsed(WALL, 0), result_t("sort 3 | 100 b", RGBGEN_EXACT_VERTEX));
    EXPECT_EQ(collapsed(WALL, LMINDEX_NONE), result_t("sort 3 | 100 b", RGBGEN_LIGHTING_DIFFUSE));
    // The waves mirror each other and sum to a constant, 0.25 + 0.75 = 1 a quarter of the way
    // through, so one stage with steady light replaces both.
    EXPECT_EQ(collapsed("{ map a; blendFunc add; rgbGen wave sawtooth 0 1 0 1 }"
                        " { map b; blendFunc add; rgbGen wave inverseSawtooth 0 1 0 1 }",
                        0),
              result_t("sort 9 | 22 a", RGBGEN_IDENTITY_LIGHTING));
    EXPECT_EQ(collapsed("noVlCollapse; { map a } { map b }", 0).first, "sort 3 | 100 a | 100 b");
}

TEST_F(Scripts, DynamicLightsShowTheSurfacesOwnTexture) {
    const auto litImage = [this](const char* body) -> std::string {
        const shaderRecord_t& shader = Compile(body, ".shader", 0);
        // NO_LIGHT_STAGE is not an index into stages, so it must be caught before the lookups
        // below.
        if (shader.lightStage == NO_LIGHT_STAGE) return "none";
        EXPECT_TRUE(shader.stages[shader.lightStage].streams & (STREAM_ST0 << shader.lightLayer));
        return shader.stages[shader.lightStage].layers[shader.lightLayer].frames[0]->name;
    };
    // Lightmaps and environment-mapped stages are passed over, and an alpha-tested stage is
    // preferred to the opaque one before it. A blended stage can be chosen over an opaque base,
    // but a shader that consists of one blended stage gets no light.
    EXPECT_EQ(litImage("{ map $lightmap } { map a; blendFunc filter } { map b; blendFunc add }"), "a");
    EXPECT_EQ(litImage("{ map a; tcGen environment } { map b; blendFunc blend }"), "b");
    EXPECT_EQ(litImage("{ map a } { map b; alphaFunc GT0; rgbGen vertex } { map c; alphaFunc GT0 }"), "b");
    EXPECT_EQ(litImage("surfaceParm nodlight; { map a }"), "none");
    EXPECT_EQ(litImage("{ map a; blendFunc blend }"), "none");
}

}  // namespace
