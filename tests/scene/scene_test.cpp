// What a frame's scenes hold and queue, at their limits.
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>

#include "base/byte_reader.h"
#include "base/random.h"
#include "renderer/backend/commands.h"
#include "renderer/scene/front_end.h"
#include "renderer/shaders/registry.h"
#include "renderer_fixture/test_walls.h"
#include "scene/test_rooms.h"

using testing::HasSubstr;

namespace {

constexpr refEntity_t SPRITE = {.kind = REFENT_SPRITE, .position = {100, 0, 0}};

// The frame holds nothing but views.
std::vector<drawSurfacesCommand_t> TakeViews() {
    // The whole record buffer is read as one command type, so a command of another type in it
    // would be misread.
    return RecordView<drawSurfacesCommand_t>{R_TakeCommandList().records}.ToVector();
}

// Deliberate, see docs/choices.md: what does not fit the ring is dropped.
TEST(Scene, TakesWhatFitsAndLeavesItToOneScene) {
    TestRenderer r{"+set r_maxpolyverts 10 +set developer 1 +set r_dlightSaturation 0"};
    r.StartWithoutDevice();

    r->RE_AddRefEntityToScene(SPRITE, false);
    r->RE_BeginScene();
    r->RE_AddRefEntityToScene({.position = {0, std::numeric_limits<float>::quiet_NaN(), 0}}, false);
    // These alone are MAX_REFENTITIES sprites, yet the view is to hold one fewer: the surplus is
    // dropped with a message, and the scene still renders.
    for (int i = 0; i < MAX_REFENTITIES; ++i) r->RE_AddRefEntityToScene(SPRITE, false);
    r->RE_AddDlightToScene({}, 0, {1, 1, 1});
    // The loop runs once more than MAX_SCENE_LIGHTS, so a light has to be dropped here too.
    for (int i = 0; i <= MAX_SCENE_LIGHTS; ++i)
        r->RE_AddLinearLightToScene({}, {0, 0, static_cast<float>(i)}, 300, {1, 0, 0});
    const std::vector<polyVertex_t> vertexes(12);
    r->RE_AddPolyToScene(0, -4, vertexes);
    // Twelve vertexes make three polys of four. With r_maxpolyverts at 10 two of them fit, using
    // eight, and the third does not. The negative count above adds none.
    r->RE_AddPolyToScene(0, 4, vertexes);

    r->R_RenderScene(r.Scene());
    r->R_RenderScene(r.Scene());
    // This definition sets nothing but its flags and records no view, so three calls leave two.
    r->R_RenderScene({.flags = RDFLAG_NO_WORLD_MODEL});
    const std::vector views = TakeViews();
    ASSERT_EQ(views.size(), 2u);

    const sceneState_t& scene = views[0].scene;
    EXPECT_EQ(scene.entities.size(), MAX_REFENTITIES - 1);
    EXPECT_EQ(scene.polys.size(), 2u);
    ASSERT_EQ(scene.lights.size(), MAX_SCENE_LIGHTS);
    // A linear light's radius is half the 300 passed in.
    EXPECT_EQ(std::tuple(scene.lights[0].isLinear, scene.lights[1].isLinear, scene.lights[1].radius),
              std::tuple(false, true, 150.0f));
    // With r_dlightSaturation at 0, pure red becomes grey at its luminance, 0.2126 in each
    // channel.
    EXPECT_EQ(scene.lights[1].color, (vector3_t{0.2126f, 0.2126f, 0.2126f}));
    // The first render used up what was added, so the next view has nothing to draw.
    EXPECT_TRUE(views[1].lists.surfaces.empty());
    EXPECT_THAT(Test_TakeOutput(), AllOf(HasSubstr("reached MAX_REFENTITIES"), HasSubstr("r_max_polyverts reached")));
}

// On the engine's own clock, whatever the time scale, and summed before they are cut to whole milliseconds.
// Deliberate, see docs/choices.md: the times come from the unscaled microsecond clock.
TEST(Scene, TheFramesTimesAreThoseOfTheWorkDone) {
    // Static, because the lambda has no captures and could not use a local variable otherwise.
    static int64_t now;
    TestRenderer r;
    r.imports.Microseconds = [] { return now += 1500; };
    r.StartWithoutDevice();

    int frontEnd = -1, backEnd = -1;
    r->RE_BeginFrame(STEREO_CENTER);
    for (int scene = 0; scene < 3; ++scene) r->R_RenderScene(r.Scene());
    r->RE_EndFrame(&frontEnd, &backEnd);
    // Three scenes of 1500 microseconds make 4500, cut to 4 ms; cutting each one first would give
    // 3. The back end's single 1500 is cut to 1.
    EXPECT_EQ(std::pair(frontEnd, backEnd), std::pair(4, 1));
}

TEST(Scene, AnEntityOfNoDrawableKindIsAnError) {
    TestRenderer r{"+set r_maxpolys -5"};
    r.StartWithoutDevice();
    EXPECT_EQ(Test_ErrorOf([&] { r->RE_AddRefEntityToScene({static_cast<refEntityType_t>(-1)}, false); }),
              "RE_AddRefEntityToScene: bad reType -1");

    // This kind is accepted when added and refused only when the scene's surfaces are gathered, so
    // the error comes from R_RenderScene.
    r->RE_AddRefEntityToScene({REFENT_POLY}, false);
    EXPECT_EQ(Test_ErrorOf([&] { r->R_RenderScene(r.Scene()); }), "R_AddEntitySurfaces: Bad reType");
}

// Deliberate, see docs/choices.md: a fog above 31 is no fog.
TEST(Scene, QueuedSurfacesKeepTheirShadersAndPlacesWhateverFollows) {
    TestRenderer r;
    r.AddShaders("late { sort 16\n { map $whiteimage } }\n early { sort 2.5\n { map $whiteimage } }");
    r.StartWithoutDevice();
    const shaderRecord_t& late = *R_FindOrLoadShader("late", LMINDEX_NONE, true);
    const surface_t first = {SK_SKIP}, flood = {SK_SKIP};

    // The sort key takes its entity number from this shared state, so it must be set before the
    // push.
    frontEnd.entityNumber = 7;
    R_PushSurface(first, late, KEY_FOG_LIMIT + 1);
    const surfaceLists_t queued = R_FinishSurfaceLists();

    // Loaded after the first surface was queued and with a lower sort value, this shader belongs
    // ahead of the late one. The queued key must still lead to the late one.
    const shaderRecord_t& early = *R_FindOrLoadShader("early", LMINDEX_NONE, true);
    for (int i = 0; i < MAX_SORTED_SURFACES + 9; ++i) R_PushSurface(flood, early, 1);
    // With the first surface, this makes MAX_SORTED_SURFACES in all; the other pushes are dropped.
    EXPECT_EQ(R_FinishSurfaceLists().surfaces.size(), MAX_SORTED_SURFACES - 1);

    // Read only after the flood, which must not have overwritten the earlier list.
    const splitSortKey_t key = R_SplitSortKey(queued.surfaces[0].key);
    EXPECT_EQ(std::tuple(queued.surfaces[0].surface, key.shader, key.entityNumber, key.fog),
              std::tuple(&first, &late, 7, 0));
}

TEST(Scene, TheSortIsStable) {
    uint32_t seed = 1;
    // The masks leave full keys, 16 distinct keys spread over two bytes, 8 within one byte, and a
    // single key shared by all.
    for (const uint32_t mask : {0xffffffffu, 0x03000300u, 0x00070000u, 0u}) {
        std::vector<sortedSurf_t> surfaces, scratch(3000);
        // The lights field carries the original index, which shows whether equal keys kept their
        // order.
        for (uint32_t i = 0; i < scratch.size(); ++i) surfaces.push_back({Rand_Next(seed) & mask, i});
        R_SortSurfaces(surfaces, scratch);

        const auto order = [](const sortedSurf_t& entry) { return std::pair{entry.key, entry.lights}; };
        // Looks for a neighbour that is not strictly greater by key and then index; finding none
        // proves both order and stability.
        EXPECT_EQ(std::ranges::adjacent_find(surfaces, std::greater_equal{}, order), surfaces.end()) << mask;
    }
}

TEST(Scene, EachEyesFrustumIsWhatItsProjectionShows) {
    TestRenderer r{"+set r_stereoSeparation 8"};
    r.StartWithoutDevice();

    for (const stereoEye_t eye : {STEREO_CENTER, STEREO_LEFT, STEREO_RIGHT}) {
        frontEnd.eye = eye;
        sceneDef_t scene = Test_SceneFrom(r, {{10, -20, 30}, {20, 50, 10}});
        scene.fovY = 50;
        r->R_RenderScene(scene);

        uint32_t seed = 1;
        const viewSetup_t& view = frontEnd.view;
        for (int i = 0; i < 2000; ++i) {
            // Points lie within 100 units of the origin on each axis, a cube that also contains
            // the eye, so they fall all around it.
            const vector3_t point =
                vector3_t{Rand_SignedFloat(seed), Rand_SignedFloat(seed), Rand_SignedFloat(seed)} * 100;
            const vector4_t clip = R_ProjectToClip(point, view.world.modelView, view.projection).clip;
            // A sphere of radius 0 is a point. Being inside needs |x| and |y| below w, which also
            // rules out points behind the eye, where w is negative; depth is not compared.
            ASSERT_EQ(R_CullSphere(point, 0) == CULLED_INSIDE, std::abs(clip.x) < clip.w && std::abs(clip.y) < clip.w)
                << eye;
        }
    }
}

}  // namespace
