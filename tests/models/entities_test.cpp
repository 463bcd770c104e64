/*
 * Places the test arm in a scene as an entity and checks what is drawn: which shaders, which
 * frame, which level of detail and which lights. Collect gives the sorted surfaces and the lit
 * ones, while Tessellate leaves vertexes in the global tess. Most tests repeat their checks for
 * the model formats in MODEL_FORMATS, so that these behave alike.
 */
#include "models/model_test.h"
#include "renderer/shaders/skin.h"

namespace {

using testing::HasSubstr;

class Entities : public ModelTest {
protected:
    // The shaders of the entity's surfaces, in drawing order.
    std::string ShadersOf(const refEntity_t& entity) {
        // The names are joined by single spaces, so an entity that draws nothing gives an empty
        // string.
        std::string names;
        for (const sortedSurf_t& entry : Collect(entity).surfaces)
            names += std::string{names.empty() ? "" : " "} + R_SplitSortKey(entry.key).shader->name;
        return names;
    }
};

TEST_F(Entities, TheShaderComesFromTheEntityThenTheSkinThenTheModel) {
    test.core.AddFile("arm.skin", "arm,other");
    test.core.AddFile("leg.skin", "leg,other");
    const refHandle_t armSkin = RE_RegisterSkin("arm.skin");
    for (const auto& [name, write] : MODEL_FORMATS) {
        SCOPED_TRACE(name);
        const refHandle_t model = Load(name, write(Test_Arm()));
        // Handle 999 belongs to no skin, so the model's own shader is used. A real skin that does
        // not list the mesh gives the default shader instead.
        EXPECT_EQ(ShadersOf({.model = model, .skinIndex = -1, .skin = 999}), "skin");
        EXPECT_EQ(ShadersOf({.model = model, .skin = armSkin}), "other");
        EXPECT_EQ(ShadersOf({.model = model, .skin = RE_RegisterSkin("leg.skin")}), "<default>");
        EXPECT_EQ(ShadersOf({.model = model, .skin = armSkin, .shader = RE_RegisterShader("skin")}), "skin");
    }

    modelDesc_t numbered = Test_Arm();
    // For an MD3 the skin's entry "arm" also matches this name: case and the "_2" at the end do
    // not count.
    numbered.meshes[0].name = "ARM_2";
    EXPECT_EQ(ShadersOf({.model = Load("numbered.md3", ModelWriter_MD3(numbered)), .skin = armSkin}), "other");
}

TEST_F(Entities, ShadowsAndCullingFollowTheFlagsAndThePlace) {
    const struct {
        int shadows;
        uint32_t flags;
        vector3_t position;
        const char* shaders;
    } CASES[] = {
        {2, 0, {}, "skin <stencil shadow>"},
        {2, RFX_NO_SHADOW, {}, "skin"},
        {2, RFX_MIRROR_ONLY, {}, ""},
        {3, 0, {}, "skin"},
        {3, RFX_MIRROR_ONLY | RFX_SHADOW_PLANE, {}, "projectionShadow"},
        {0, 0, {0, 130, 0}, "skin"},  // only the hand is in view
        {0, 0, {0, 134, 0}, ""},      // its sphere is, but not its box
        {0, 0, {-200, 0, 0}, ""},
    };
    for (const auto& [name, write] : MODEL_FORMATS) {
        const refHandle_t model = Load(name, write(Test_Arm()));
        for (const auto& row : CASES) {
            // Mode 3 needs RFX_SHADOW_PLANE for its shadow, and that shadow stays when
            // RFX_MIRROR_ONLY hides the arm itself. The places fit an eye at x = -100 with a 90
            // degree view along +x: the hand is 132 ahead, so 130 to the side is inside and 134 is
            // not.
            Cvar_SetInteger("cg_shadows", row.shadows);
            EXPECT_EQ(ShadersOf({.fxFlags = row.flags, .model = model, .position = row.position}), row.shaders) << name;
        }
    }
}

TEST_F(Entities, FramesOutOfRangeWrapOrBecomeTheFirst) {
    Cvar_Set("developer", "1");
    for (const auto& [name, write] : MODEL_FORMATS) {
        SCOPED_TRACE(name);
        const refHandle_t model = Load(name, write(Test_Arm()));
        // The arm has two frames, so 7 wraps to 1, the raised one.
        Tessellate({.fxFlags = RFX_WRAP_FRAMES, .model = model, .frameNum = 7});
        EXPECT_THAT(tess.positions[0], IsNear(vector3_t{0, 0, 8}));

        // Frame 1 exists, but the bad old frame sends the entity to frame 0; otherwise z would be
        // 8.
        Tessellate({.model = model, .frameNum = 1, .oldFrameNum = -1});
        EXPECT_THAT(tess.positions[0], IsNear(vector3_t{}));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(std::string{"no such frame -1 to 1 for '"} + name));
    }
}

TEST_F(Entities, TheLevelOfDetailFallsWithDistance) {
    modelDesc_t coarse = Test_Arm();
    coarse.meshes[0].shader = "other";
    coarse.frames.resize(1);
    // Has to exist before arm.md3 is loaded, since the coarser levels are read along with it.
    test.core.AddFile("arm_1.md3", ModelWriter_MD3(coarse));

    // The arm's radius is 32.2. Five times that is half of the view's half height at a distance of 322.
    for (const refHandle_t model : {Load("arm.md3", ModelWriter_MD3(Test_Arm())),
                                    Load("arm.mdr", ModelWriter_MDR(Test_Arm(), {.coarserLevels = {coarse.meshes}}))}) {
        Cvar_Set("r_lodbias", "0");
        EXPECT_EQ(ShadersOf({.model = model, .position = {215, 0, 0}}), "skin");
        EXPECT_EQ(ShadersOf({.model = model, .position = {230, 0, 0}}), "other");

        Cvar_Set("r_lodbias", "1");
        EXPECT_EQ(ShadersOf({.model = model}), "other");
        // The coarse MD3 was cut to one frame, so frame 1 does not exist at that level and the arm
        // must still be drawn.
        Tessellate({.model = model, .frameNum = 1});
        EXPECT_EQ(tess.usedVertexes, 3);
    }
}

TEST_F(Entities, OnlyTheLightsThatReachAnMD3ShineOnIt) {
    // The arm covers x from 100 to 132. The first light ends at 20, and the second covers 120 to
    // 160, so one of the two reaches it.
    std::array<sceneLight_t, 2> lights = {{{.origin = {0, 0, 0}, .radius = 20}, {.origin = {140, 0, 0}, .radius = 20}}};
    frontEnd.view.lights = lights;
    const refEntity_t entity = {.model = Load("arm.md3", ModelWriter_MD3(Test_Arm())), .position = {100, 0, 0}};
    EXPECT_TRUE(Collect(entity).lit.empty());

    Cvar_Set("r_dlightMode", "2");
    const std::span lit = Collect(entity).lit;
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].lights, 1u);
}

}  // namespace
