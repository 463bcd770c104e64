/*
 * Makes geometry for the entities that have no model. RB_TessEntity picks the shape by the current
 * entity's kind. Sprites, rails and lightning add quads to the batch, to be drawn with its shader.
 * Beams and the axes, which stand in for kinds not listed, are drawn at once with pipelines of
 * their own, so they first draw and empty the batch.
 */
#include "renderer/backend/effects.h"

#include <algorithm>

#include "base/geometry.h"
#include "base/scalar.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/variables.h"
#include "renderer/vulkan/pipeline.h"

namespace {

constexpr int BEAM_SIDES = 6;
constexpr float BEAM_RADIUS = 4;

constexpr float RAIL_TEXTURE_LENGTH = 256;
constexpr int RAIL_START_DIMMING = 4;
// With r_railWidth at 16 the ring's radius is 4, and half a square's side is 4 * cos 45° = 2.83.
constexpr float RING_RADIUS_SCALE = 0.25f;
constexpr int MAX_RAIL_RINGS = 1 << 16;  // more than fit across a world

constexpr int LIGHTNING_BLADES = 4;
constexpr float LIGHTNING_WIDTH = 8;

constexpr float AXIS_LENGTH = 16;

constexpr rgba_t RED = {255, 0, 0, 255};
constexpr rgba_t GREEN = {0, 255, 0, 255};
constexpr rgba_t BLUE = {0, 0, 255, 255};

// A rail's shader takes no alpha from its entity.
rgba_t RailColor(const refEntity_t& entity) {
    return {entity.color.r, entity.color.g, entity.color.b, UINT8_MAX};
}

// Like RB_AddQuadCorners, but with t changing from the first corner to the second. Gives the first vertex.
int AddTransposedQuad(const std::array<vector3_t, 4>& corners, rgba_t color, texCoord_t first, texCoord_t third) {
    RB_AddQuadCorners(corners, color, first, third);
    // Counted back from the end, because adding the quad may have restarted the batch.
    const int vertex = tess.usedVertexes - static_cast<int>(corners.size());
    // For {0, 0} and {2, 1} the corners had (0, 0), (2, 0), (2, 1), (0, 1). The swap gives (0, 0),
    // (0, 1), (2, 1), (2, 0), so s runs along the line and t across it.
    std::swap(tess.texCoords[TEXCOORDS_SURFACE][vertex + 1], tess.texCoords[TEXCOORDS_SURFACE][vertex + 3]);
    return vertex;
}

void TessSprite(const refEntity_t& entity) {
    const axis_t& view = backEnd.view.orient.axis;
    const float angle = Math_DegreesToRadians(entity.spriteAngle);
    // An angle of 0 skips the sine and cosine and gives the view's own axes scaled by the radius.
    const float sine = angle == 0 ? 0 : Math_Sin(angle) * entity.spriteRadius;
    const float cosine = angle == 0 ? entity.spriteRadius : Math_Cos(angle) * entity.spriteRadius;

    const vector3_t left = view[1] * cosine - view[2] * sine;
    const vector3_t up = view[2] * cosine + view[1] * sine;
    // A mirror view reverses the winding, and turning `left` round restores it.
    RB_AddQuad(entity.position, backEnd.view.viewKind == VIEWKIND_MIRROR ? -left : left, up, entity.color);
}

void DrawBeam(const refEntity_t& entity) {
    const vector3_t span = entity.oldPosition - entity.position;
    vector3_t direction;
    // A beam without length has no direction to build its sides around.
    if (Vec3_NormalizeTo(span, direction) == 0) return;

    const vector3_t spoke = Vec3_Perpendicular(direction) * BEAM_RADIUS;
    // Seven pairs for six sides: the last pair, at 360 degrees, repeats the first and closes the
    // tube.
    std::array<vector3_t, 2 * (BEAM_SIDES + 1)> strip;
    for (int i = 0; i <= BEAM_SIDES; ++i) {
        strip[2 * i] =
            entity.position + Vec3_RotateAroundDir(direction, spoke, 360.0f / BEAM_SIDES * static_cast<float>(i));
        strip[2 * i + 1] = strip[2 * i] + span;
    }

    // RB_DrawPoints writes over the batch's positions and needs it empty.
    RB_RestartBatch();
    RB_DrawPoints(vk_pipes.beam_pipe, strip, RED);
}

// At right angles both to the line and to the eye's view of it.
vector3_t SideOfLine(vector3_t start, vector3_t end) {
    const vector3_t eye = backEnd.view.orient.origin;
    return Vec3_Normalized(Vec3_Cross(Vec3_Normalized(start - eye), Vec3_Normalized(end - eye)));
}

void RB_AddRailQuad(vector3_t start, vector3_t end, vector3_t side, rgba_t color) {
    const float repeats = Vec3_Distance(start, end) / RAIL_TEXTURE_LENGTH;
    const int first =
        AddTransposedQuad({start + side, start - side, end - side, end + side}, color, {0, 0}, {repeats, 1});

    const auto dim = [](uint8_t channel) { return static_cast<uint8_t>(channel / RAIL_START_DIMMING); };
    // Only the corner at start + side is dimmed, to a quarter: 200 becomes 50. Alpha is kept.
    tess.colors[first] = {dim(color.r), dim(color.g), dim(color.b), color.a};
}

void TessRailCore(const refEntity_t& entity) {
    const vector3_t side = SideOfLine(entity.oldPosition, entity.position);
    RB_AddRailQuad(entity.oldPosition, entity.position, side * r_railCoreWidth->floatValue, RailColor(entity));
}

void TessRailRings(const refEntity_t& entity) {
    vector3_t direction = entity.position - entity.oldPosition;
    const float length = Vec3_Normalize(direction);
    // The minimum keeps the division below from meeting zero or a negative spacing.
    const float spacing = std::max(r_railSegmentLength->floatValue, 1.0f);
    // A length of 320 with a spacing of 32 gives 10 - 1 = 9 rings, at 32 to 288 units from the
    // start. The lower bound of 2 leaves one ring for short rails.
    const int count = std::clamp(Math_FloatToInt(length / spacing), 2, MAX_RAIL_RINGS) - 1;

    // A square whose corners lie on the ring, half-way between the two directions.
    const float halfSide = r_railWidth->floatValue * RING_RADIUS_SCALE * Math_Cos(MATH_PI / 4);
    const perpendiculars_t across = Vec3_MakePerpendiculars(direction);
    const vector3_t right = across.right * halfSide;
    const vector3_t up = across.up * halfSide;

    const vector3_t step = direction * spacing;
    // A single ring stands at the start itself; several begin one step along.
    vector3_t center = count > 1 ? entity.oldPosition + step : entity.oldPosition;
    for (int i = 0; i < count; ++i, center += step) {
        AddTransposedQuad({center + right + up, center - right + up, center - right - up, center + right - up},
                          RailColor(entity), {1, 0}, {0, 1});
    }
}

void TessLightning(const refEntity_t& entity) {
    const vector3_t direction = Vec3_Normalized(entity.oldPosition - entity.position);
    // The ends are taken in the opposite order to a rail core's, so the dimmed corner lies at
    // `position`.
    vector3_t side = SideOfLine(entity.position, entity.oldPosition);
    for (int i = 0; i < LIGHTNING_BLADES; ++i) {
        RB_AddRailQuad(entity.position, entity.oldPosition, side * LIGHTNING_WIDTH, RailColor(entity));
        // Each blade reaches to both sides of the line, so four turns of 45 degrees cover the full
        // circle.
        side = Vec3_RotateAroundDir(direction, side, 180.0f / LIGHTNING_BLADES);
    }
}

// Three separate draws, since RB_DrawPoints takes one colour for all its points.
void DrawAxes() {
    constexpr rgba_t COLORS[] = {RED, GREEN, BLUE};
    RB_RestartBatch();
    for (int i = 0; i < 3; ++i)
        RB_DrawPoints(vk_pipes.axis_pipe, std::array{vector3_t{}, AXIS_IDENTITY[i] * AXIS_LENGTH}, COLORS[i]);
}

}  // namespace

void RB_TessEntity() {
    const refEntity_t& entity = *backEnd.entity;
    switch (entity.kind) {
    case REFENT_SPRITE: return TessSprite(entity);
    case REFENT_BEAM: return DrawBeam(entity);
    case REFENT_RAIL_CORE: return TessRailCore(entity);
    case REFENT_RAIL_RINGS: return TessRailRings(entity);
    case REFENT_LIGHTNING: return TessLightning(entity);
    default: return DrawAxes();
    }
}
