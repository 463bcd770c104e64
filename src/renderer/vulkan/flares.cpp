#include "renderer/vulkan/flares.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/fog.h"
#include "renderer/shaders/registry.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/vulkan/buffers.h"
#include "renderer/vulkan/draw_state.h"
#include "renderer/vulkan/pipeline.h"
#include "renderer/world/world.h"

namespace {

constexpr int FADED_OUT_MS = 2000;
constexpr int FRAMES_KEPT_UNSEEN = 2;

// Lifts the test point off the surface that the flare lies on.
constexpr double DEPTH_BIAS = 0.2;

// r_flareSize is in pixels of a view this wide; a near flare grows by NEAR_GROWTH view widths over its distance.
constexpr float REFERENCE_WIDTH = 640;
constexpr float NEAR_GROWTH = 8;

struct flareRecord_t {
    flareRecord_t* next;

    // The same surface is another flare in each scene of a frame, and behind a portal.
    const void* sourceSurface;
    int sceneNumber;
    viewKind_t viewKind;

    int addedFrame;
    bool tested;  // its storage word holds the answer to a test of its own

    bool visible;  // which way it fades, and since when
    int fadeTime;
    float drawIntensity;

    int fogNum;
    vector3_t origin;
    vector3_t color;
    float windowX, windowY;  // whole render pixels, from the bottom left
    float eyeZ;
    float drawZ;
};

// A record's place in the table is its storage word.
struct {
    std::array<flareRecord_t, STORAGE_WORD_COUNT> table;
    flareRecord_t* active;
    flareRecord_t* free;
} flares;

// The screen-map pass draws the view a second time, and its test would take the answer that the main pass waits for.
bool FlaresApply() {
    return r_flares->intValue && vk_caps.has_fragment_writes && vk_current_pass() != RENDER_PASS_SCREENMAP;
}

bool BelongsToView(const flareRecord_t& flare) {
    return flare.sceneNumber == backEnd.view.sceneNumber && flare.viewKind == backEnd.view.viewKind;
}

// Moves the record that `from` points at to the front of another list.
void Relink(flareRecord_t*& from, flareRecord_t*& to) {
    flareRecord_t* const flare = from;
    from = flare->next;
    flare->next = to;
    to = flare;
}

// Null when the table is full.
flareRecord_t* FindOrTake(const void* surface) {
    for (flareRecord_t* flare = flares.active; flare; flare = flare->next) {
        if (flare->sourceSurface == surface && BelongsToView(*flare)) return flare;
    }
    if (!flares.free) return nullptr;

    Relink(flares.free, flares.active);
    *flares.active = {.next = flares.active->next,
                      .sourceSurface = surface,
                      .sceneNumber = backEnd.view.sceneNumber,
                      .viewKind = backEnd.view.viewKind,
                      .fadeTime = Math_WrapSubtract(backEnd.scene.timeMs, FADED_OUT_MS)};
    return flares.active;
}

float Facing(vector3_t point, vector3_t normal) {
    if (normal == vector3_t{}) return 1;
    const vector3_t toEye = backEnd.view.orient.origin - point;
    return Vec3_Dot(toEye, normal) * Math_FastInvSqrt(Vec3_LengthSquared(toEye));
}

bool IsInsideClipVolume(vector4_t clip) {
    return std::abs(clip.x) < clip.w && std::abs(clip.y) < clip.w && std::abs(clip.z) < clip.w;
}

// Positions are window pixels from now on, and their z the depth.
void PushWindowMatrix() {
    const viewSetup_t& view = backEnd.view;
    const float x = 2 / static_cast<float>(view.vpWidth);
    const float y = 2 / static_cast<float>(view.vpHeight);
    const float left = -1 - x * static_cast<float>(view.vpX);
    const float bottom = 1 + y * static_cast<float>(view.vpY);
    vk_push_mvp_matrix(matrix4_t{x, 0, 0, 0, 0, -y, 0, 0, 0, 0, 1, 0, left, bottom, 0, 1});
}

void DrawTestPoint(const flareRecord_t& flare, uint32_t word) {
    // In the middle of the pixel, so that the point covers that one and no other.
    tess.positions[0] = vector3_t{flare.windowX + 0.5f, flare.windowY + 0.5f, flare.drawZ};
    tess.usedVertexes = 1;
    tess.staticItem = 0;

    vk_bind_pipeline_index(vk_pipes.flare_test_pipe);
    vk_set_descriptor_offset(SLOT_STORAGE, vk_storage_offset(word));
    vk_bind_vertex_streams(STREAM_POSITION);
    vk_draw_batch(DEPTH_RANGE_NORMAL, false);
    tess.usedVertexes = 0;
}

// Fades the flare by the answer to its last test, and tests it again.
void RB_TestFlare(flareRecord_t& flare) {
    ++backEnd.counters.flareTests;
    const auto word = static_cast<uint32_t>(&flare - flares.table.data());
    const bool seen = vk_take_storage_word(word) != 0 && flare.tested;
    DrawTestPoint(flare, word);
    flare.tested = true;

    const int now = backEnd.scene.timeMs;
    if (seen != flare.visible) {
        flare.visible = seen;
        flare.fadeTime = Math_WrapSubtract(now, 1);
    }
    const float faded = r_flareFade->floatValue * static_cast<float>(Math_WrapSubtract(now, flare.fadeTime)) / 1000;
    flare.drawIntensity = Math_ClampFloat(0, 1, seen ? faded : 1 - faded);
}

// Tests the view's flares and frees those that are stale or have faded out.
void TestFlares() {
    for (flareRecord_t** link = &flares.active; *link;) {
        flareRecord_t& flare = **link;
        bool keep = Math_WrapSubtract(backEnd.view.frameNumber, flare.addedFrame) < FRAMES_KEPT_UNSEEN;

        flare.drawIntensity = 0;
        if (keep && BelongsToView(flare)) {
            const bool hadAnswer = flare.tested;
            RB_TestFlare(flare);
            keep = !hadAnswer || flare.drawIntensity != 0;
        }

        if (keep) {
            link = &flare.next;
        } else {
            Relink(*link, flares.free);
        }
    }
}

// What is left of a full colour byte behind the flare's fog.
int FogFactor(const flareRecord_t& flare) {
    if (!renderer.world || flare.fogNum <= 0 || flare.fogNum >= std::ssize(renderer.world->fogs)) return UINT8_MAX;

    tess.positions[0] = flare.origin;
    tess.usedVertexes = 1;
    tess.fog = flare.fogNum;
    texCoord_t coordinates;
    RB_FogCoordinates({&coordinates, 1});
    tess.usedVertexes = 0;
    return Math_FloatToInt(UINT8_MAX * (1 - R_FogDensityAt(coordinates.s, coordinates.t)));
}

void AddQuad(const flareRecord_t& flare, float size, vector3_t color) {
    constexpr float NEAREST_DEPTH = 1;
    constexpr texCoord_t CORNERS[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const auto byte = [](float value) {
        return static_cast<uint8_t>(std::clamp(Math_FloatToInt(value), 0, UINT8_MAX));
    };

    for (const texCoord_t& corner : CORNERS) {
        const int i = tess.usedVertexes++;
        tess.positions[i] = vector3_t{flare.windowX + (2 * corner.s - 1) * size,
                                      flare.windowY + (2 * corner.t - 1) * size, NEAREST_DEPTH};
        tess.texCoords[TEXCOORDS_SURFACE][i] = corner;
        tess.colors[i] = {byte(color.x), byte(color.y), byte(color.z), UINT8_MAX};
    }
    for (const uint32_t index : {0, 1, 2, 0, 2, 3}) tess.indexes[tess.usedIndexes++] = index;
}

void RB_DrawFlare(const flareRecord_t& flare) {
    ++backEnd.counters.flareRenders;
    const int fogFactor = FogFactor(flare);
    if (fogFactor == 0) return;

    const float distance = std::max(-flare.eyeZ, 1.0f);
    const float size =
        static_cast<float>(backEnd.view.vpWidth) * (r_flareSize->floatValue / REFERENCE_WIDTH + NEAR_GROWTH / distance);
    const float coefficient = r_flareCoeff->floatValue;
    const auto falloff = static_cast<float>(distance + size * std::sqrt(double{coefficient}));
    const float intensity = coefficient * size * size / (falloff * falloff) * flare.drawIntensity;

    RB_BeginSurface(builtinShaders.flare, flare.fogNum);
    AddQuad(flare, size, flare.color * intensity * static_cast<float>(fogFactor));
    RB_EndSurface();
}

}  // namespace

void R_ResetFlares() {
    flares = {};
    for (flareRecord_t& flare : flares.table) flare.next = std::exchange(flares.free, &flare);
}

void RB_SubmitFlare(const void* surface, int fogNum, vector3_t point, vector3_t color, vector3_t normal) {
    if (!FlaresApply()) return;
    ++backEnd.counters.flareAdds;

    const viewSetup_t& view = backEnd.view;
    const float facing = Facing(point, normal);
    const projectedPoint_t projected = R_ProjectToClip(point, backEnd.orient.modelView, view.projection);
    if (facing < 0 || !IsInsideClipVolume(projected.clip)) return;

    const vector3_t window = R_ClipToWindow(projected.clip, view);
    if (window.x >= static_cast<float>(view.vpWidth) || window.y >= static_cast<float>(view.vpHeight)) return;

    flareRecord_t* const flare = FindOrTake(surface);
    if (!flare) return;
    flare->addedFrame = view.frameNumber;
    flare->fogNum = fogNum;
    flare->origin = point;
    flare->color = color * facing;
    flare->windowX = static_cast<float>(view.vpX) + window.x;
    flare->windowY = static_cast<float>(view.vpY) + window.y;
    flare->eyeZ = projected.eye.z;
    flare->drawZ = static_cast<float>((projected.clip.z + DEPTH_BIAS) / projected.clip.w);
}

void RB_DrawVisibleFlares() {
    if (!FlaresApply() || backEnd.hyperspaceView || !flares.active) return;

    backEnd.entity = &backEnd.noEntity;
    RB_SetOrientation(backEnd.view.world);
    PushWindowMatrix();

    TestFlares();
    for (const flareRecord_t* flare = flares.active; flare; flare = flare->next) {
        if (flare->drawIntensity != 0) RB_DrawFlare(*flare);
    }
    RB_SetOrientation(backEnd.view.world);
}
