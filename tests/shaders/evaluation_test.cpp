/*
 * Compiles small shader texts and checks what the back end computes from them on the CPU: colors,
 * texture coordinates, deformed positions and the batch's time. Begin sets up view, entity, clock
 * and one quad, after which a test calls the stage function and reads the results for the first
 * vertex from the shared batch. The expected numbers follow from that vertex, the entity's values
 * and the chosen time, so a change to Begin's values shifts them. State that a test sets itself is
 * assigned after Begin and before the evaluation.
 */
#include "base/geometry.h"
#include "base/text.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/images/color_tables.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/shaders/waves.h"
#include "renderer/state.h"
#include "shaders/shader_test.h"

namespace {

constexpr rgba_t VERTEX_COLOR = {200, 100, 50, 40};

// The batch is a quad in the plane x = 100, 20 wide and 80 high, that faces an eye at the origin. Its first vertex
// lies at (100, 10, 40) and has the texture coordinates (1, 0.5).
class Evaluation : public ShaderTest {
protected:
    const texLayer_t& Begin(const std::string& body, double seconds, int fog = 0) {
        const shaderRecord_t& shader = Compile(body);
        EXPECT_EQ(Test_TakeOutput(), "");
        backEnd.view.orient.axis = backEnd.orient.axis = AXIS_IDENTITY;
        // The viewer's orientation is derived from the axes, so these are set beforehand.
        backEnd.orient = backEnd.view.world = R_ViewerOrientation(backEnd.view);
        backEnd.scene.timeSeconds = seconds;
        backEnd.scene.timeMs = static_cast<int>(seconds * 1000);

        sceneEntity_t& entity = *backEnd.entity;
        entity.color = {10, 20, 30, 60};
        entity.texCoord = {0.5f, 0};
        entity.lightDirection = {-0.5f, 0, 0.866f};
        entity.ambientColor = {10, 20, 200};
        entity.directedColor = {100, 100, 200};

        RB_BeginSurface(&shader, fog);
        RB_AddQuad({100, 0, 0}, {0, 10, 0}, {0, 0, 40}, VERTEX_COLOR, {1, 0.5f}, {0, 0});
        return shader.stages[0].layers[0];
    }

    rgba_t FirstColor(const texLayer_t& layer) {
        RB_ComputeStageColors(0, layer);
        return tess.layerColors[0][0];
    }

    // The empty stage is there to make a complete shader; the deform acts on the batch's
    // positions.
    void Deform(const std::string& deform, double seconds = 0) {
        Begin("deformVertexes " + deform + "; { map a }", seconds);
    }
};

MATCHER_P(IsNear, expected, "") {
    *result_listener << arg.x << ' ' << arg.y << ' ' << arg.z;
    return Vec3_Distance(arg, expected) < 0.02f;
}

TEST_F(Evaluation, Colors) {
    // The distance to the vertex is the root of 100² + 10² + 40², about 108.17, so a portal range
    // of 216.5 gives half alpha. The diffuse light meets the normal (-1, 0, 0) at a cosine of 0.5:
    // red is 10 + 50 = 60, and blue, 200 + 100, stops at 255.
    const std::pair<const char*, rgba_t> CASES[] = {
        {"rgbGen identity", {255, 255, 255, 255}},
        {"rgbGen identityLighting", {127, 127, 127, 255}},
        {"rgbGen vertex", {100, 50, 25, 40}},
        {"rgbGen vertex; alphaGen identity", {100, 50, 25, 255}},
        {"rgbGen exactVertex; alphaGen oneMinusVertex", {200, 100, 50, 215}},
        {"rgbGen oneMinusVertex; alphaGen entity", {27, 77, 102, 60}},
        {"rgbGen entity; alphaGen oneMinusEntity", {10, 20, 30, 195}},
        {"alphaGen const 0.5; rgbGen const ( 1 0.2 0 )", {255, 51, 0, 127}},
        {"rgbGen oneMinusEntity; alphaGen portal 216.5", {245, 235, 225, 127}},
        {"rgbGen lightingDiffuse", {60, 70, 255, 255}},
        {"rgbGen wave sin 0.5 0.5 0 1; alphaGen wave sawtooth 0 1 0.25 1", {127, 127, 127, 127}},
        {"rgbGen wave triangle 0 1 0 0.5; alphaGen wave square 0 1 0.5 1", {63, 63, 63, 0}},
        {"rgbGen wave square 0 9 0 1; alphaGen wave inverseSawtooth 0 1 0 1", {255, 255, 255, 191}},
    };
    for (const auto& [lines, expected] : CASES) {
        // Whole periods drop out of this large time and leave a phase of 0.25 at frequency 1. The
        // sine is then at its peak, 0.5 + 0.5 = 1, which the identity light halves to 127; the
        // alpha wave is not halved.
        const texLayer_t& layer = Begin(std::string{"{ map a; "} + lines + " }", 1000000.25);
        // Halves the light-dependent sources, such as vertex and the color waves, but not
        // exactVertex, const or entity. The square wave of 9 is clamped after the halving and so
        // still gives 255.
        colorState.identityLight = 0.5f;
        colorState.identityLightByte = 127;
        EXPECT_EQ(FirstColor(layer), expected) << lines;
    }
}

TEST_F(Evaluation, AHighlightIsBrightestWhereTheLampIsMirrored) {
    const texLayer_t& layer = Begin("{ map a; alphaGen lightingSpecular }", 0);
    // The lamp at (-960, 1980, 96) is mirrored about the normal through the vertex: y is 2 * 10 -
    // 1980 = -1960 and z is 2 * 40 - 96 = -16. Seen from the lamp itself, the highlight is gone.
    backEnd.orient.eyeLocal = {-960, 2 * 10 - 1980, 2 * 40 - 96};
    EXPECT_GT(FirstColor(layer).a, 245);
    backEnd.orient.eyeLocal = {-960, 1980, 96};
    EXPECT_EQ(FirstColor(layer).a, 0);
}

TEST_F(Evaluation, BlendedStagesFadeInFog) {
    // The vertex is a quarter of the way to where the fog is opaque, and the density is the root of that.
    std::array<worldFog_t, 2> fogs = {{{}, {.depthScale = 1.0f / (8 * 400)}}};
    worldData_t world = {.fogs = fogs};
    const auto faded = [&](const char* blend) {
        // Fog 1 is the second entry of the array. Colors are computed only after the world is in
        // place, since the fog is looked up there.
        const texLayer_t& layer = Begin(std::string{"{ map a; rgbGen vertex; blendFunc "} + blend + " }", 0, 1);
        renderer.world = &world;
        return FirstColor(layer);
    };
    // The fade is 1 - sqrt(100 / 400) = 0.5, and the blend function decides where it goes: into
    // the color when adding, into alpha when blending, into both for premultiplied color, and
    // nowhere for a filter.
    EXPECT_EQ(faded("add"), (rgba_t{100, 50, 25, 40}));
    EXPECT_EQ(faded("blend"), (rgba_t{200, 100, 50, 20}));
    EXPECT_EQ(faded("GL_ONE GL_ONE_MINUS_SRC_ALPHA"), (rgba_t{100, 50, 25, 20}));
    EXPECT_EQ(faded("filter"), VERTEX_COLOR);

    // Now only the last quarter of the way lies in it.
    fogs[1].hasSurface = true;
    fogs[1].surfacePlane = {{1, 0, 0}, 75};
    // Of the 100 units, 25 lie beyond the plane at x = 75. The density is sqrt(25 / 400) = 0.25,
    // which leaves 200 * 0.75 = 150. With the plane at 101 the vertex is outside the fog.
    EXPECT_NEAR(faded("add").r, 150, 2);
    fogs[1].surfacePlane.dist = 101;
    EXPECT_EQ(faded("add"), VERTEX_COLOR);
}

TEST_F(Evaluation, TextureCoordinates) {
    // Scrolling keeps just the fraction: at 2.25 seconds, a speed of 1 adds 0.25, -1 adds 0.75 and
    // 2 adds 0.5. Rotating by 40 degrees a second makes 90 degrees about (0.5, 0.5), which takes
    // (1, 0.5) to (0.5, 0). The stretch divides by its wave, so 2 halves the distance from the
    // center.
    const std::pair<const char*, texCoord_t> CASES[] = {
        {"tcGen vector ( 0.01 0 0 ) ( 0 1 1 )", {1, 50}},    {"tcGen environment; tcMod scale 1 1", {0.546f, 0.315f}},
        {"tcGen environment firstPerson", {0.546f, 0.315f}}, {"tcMod scroll 1 -1; tcMod scroll 2 0", {1.75f, 1.25f}},
        {"tcMod entityTranslate", {1.125f, 0.5f}},           {"tcMod transform 1 2 4 8 16 32", {19, 38}},
        {"tcMod scale 2 4; tcMod scroll 1 0", {2.25f, 2}},   {"tcMod rotate 40", {0.5f, 0}},
        {"tcMod stretch square 0 2 0 1", {0.75f, 0.5f}},     {"tcMod turb 0 2 0 1", {2.305f, 2.496f}},
    };
    for (const auto& [lines, expected] : CASES) {
        RB_ComputeStageTexCoords(0, Begin(std::string{"{ map a; "} + lines + "; }", 2.25));
        EXPECT_NEAR(tess.uploadTexCoords[0]->s, expected.s, 0.01) << lines;
        EXPECT_NEAR(tess.uploadTexCoords[0]->t, expected.t, 0.01) << lines;
    }

    const texLayer_t& layer = Begin("{ map a; tcMod scale 2 2; tcMod scale 3 3; tcMod rotate 9; }", 1);
    // An empty modifier ends the list instead of being skipped: the first scale alone turns (1,
    // 0.5) into (2, 1), and the rotation behind it does not run.
    layer.texMods[1].type = TCMOD_NONE;
    RB_ComputeStageTexCoords(0, layer);
    EXPECT_EQ(*tess.uploadTexCoords[0], (texCoord_t{2, 1}));
}

TEST_F(Evaluation, DeformsMoveVertexes) {
    // The move is 1 + 4 * 0.25 = 2 times its vector. The wave adds (100 + 10 + 40) / 600 = 0.25 to
    // its phase, so 8 * 0.5 = 4 units along the normal, towards the eye. At frequency 0 the
    // position has no part in it: 8 * 0.25 = 2. The bulge reaches its full 5, since 1.0708 + 0.25
    // * 2 is about half of pi.
    const std::pair<const char*, vector3_t> CASES[] = {
        {"move 1 2 3 sawtooth 1 4 0 1", {102, 14, 46}},
        {"wave 600 sawtooth 0 8 0 1", {96, 10, 40}},
        {"wave 600 sawtooth 0 8 0.25 0", {98, 10, 40}},
        {"bulge 1.0708 5 2", {95, 10, 40}},
    };
    for (const auto& [deform, expected] : CASES) {
        Deform(deform, 0.25);
        RB_DeformBatch();
        EXPECT_THAT(tess.positions[0], IsNear(expected)) << deform;
    }

    Deform("move 1 0 0 noise 0 1 0 1");
    // Noise has no wave table, so the shader compiles but the deform raises an error.
    EXPECT_EQ(Test_ErrorOf(RB_DeformBatch), "TableForFunc called with invalid function '6' in shader 's'");
}

TEST_F(Evaluation, SpritesTurnTheirFrontToTheEye) {
    for (const char* deform : {"autosprite", "autosprite2"}) {
        for (const float yaw : {0.0f, 70.0f, 200.0f}) {
            Deform(deform);
            backEnd.view.orient.axis = Angles_ToAxis({0, yaw, 0});
            RB_DeformBatch();

            ASSERT_EQ(tess.usedIndexes, 6);
            const auto corner = [](int i) -> vector3_t { return tess.positions[tess.indexes[i]]; };
            // Indexes 0 and 3 begin the two triangles; both must face against the view direction.
            for (const int i : {0, 3})
                EXPECT_THAT(Plane_FromPoints(corner(i), corner(i + 1), corner(i + 2))->normal,
                            IsNear(-backEnd.view.orient.axis[0]));
            // The corners keep their distance from the center, about 41.23. Autosprite makes a
            // square of it, with a half side of 41.23 * 0.7071 = 29.15, while autosprite2 turns
            // about the long axis and keeps the height of 40.
            EXPECT_NEAR(Vec3_Distance(corner(0), {100, 0, 0}), std::hypot(10, 40), 0.02);
            EXPECT_NEAR(corner(0).z, Str_Equal(deform, "autosprite2") ? 40 : 29.15, 0.02);
        }
    }
}

TEST_F(Evaluation, TextReplacesItsQuad) {
    Deform("text3");
    Y_strncpyz(backEnd.scene.textLines[3], "A \xff");
    RB_DeformBatch();

    // The space advances the line without a quad, which leaves two. Each character is 60 wide,
    // three quarters of the height, so three of them reach from y = 90 to -90.
    ASSERT_EQ(tess.usedVertexes, 8);
    EXPECT_THAT(tess.positions[0], IsNear(vector3_t{100, 90, 40}));
    EXPECT_THAT(tess.positions[6], IsNear(vector3_t{100, -90, -40}));
    // The font is a grid of 16 by 16: 'A' is 0x41, hence row 4, column 1, and 0xff is the last
    // cell, whose far corner is (1, 1).
    EXPECT_EQ(tess.texCoords[0][0], (texCoord_t{1.0f / 16, 4.0f / 16}));
    EXPECT_EQ(tess.texCoords[0][6], (texCoord_t{1, 1}));
}

TEST_F(Evaluation, NoiseIsSmoothAndVariesAlongEachAxis) {
    for (int axis = 0; axis < 4; ++axis) {
        std::vector<float> values;
        for (int step = -1000; step < 1000; ++step) {
            vector4_t place = {0.3f, 0.3f, 0.3f, 0.3f};
            place[axis] = static_cast<float>(step) / 100;
            values.push_back(R_NoiseAt(place.x, place.y, place.z, place.w));
        }
        // Steps of 0.01 from -10 to 9.99 cross whole numbers on both sides of zero, where a
        // lattice noise could jump. The spread below shows that the axis has an effect at all.
        for (size_t i = 1; i < values.size(); ++i) ASSERT_NEAR(values[i], values[i - 1], 0.021);
        EXPECT_GT(std::ranges::max(values) - std::ranges::min(values), 0.3f);
    }
}

TEST_F(Evaluation, ABatchTakesItsShadersTimeAndKeepsToItsLimits) {
    Begin("clampTime 2; { map a }", 5);
    EXPECT_EQ(tess.shaderTime, 2);

    // The remap's last argument is a time offset: the new batch gets 5 - 1 = 4, and the old
    // shader's clamp at 2 no longer applies.
    RE_RemapShader("s", "b", "1");
    RB_BeginSurface(tess.shader, 0);
    EXPECT_STREQ(tess.shader->name, "b");
    EXPECT_EQ(tess.shaderTime, 4);

    // With some indexes the batch is not empty, so ending it gets as far as the check of its
    // vertex count.
    tess.usedIndexes = 3;
    tess.usedVertexes = 1001;
    EXPECT_EQ(Test_ErrorOf(RB_EndSurface), "RB_EndSurface() - SHADER_MAX_VERTEXES hit");
}

}  // namespace
