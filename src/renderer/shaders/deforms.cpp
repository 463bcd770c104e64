/*
 * Moves, bends or replaces the vertexes of the batch in `tess` before its stages are drawn.
 * RB_DeformBatch runs the shader's deforms in order, each on what the one before has left. Waves,
 * bulges and moves shift positions, and the normal deform changes normals alone. The sprite and
 * text deforms treat the batch as quads: sprites and text empty it and add new quads, while
 * pivoting sprites move the corners in place.
 */
#include <algorithm>

#include "base/text.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/backend/shadows.h"
#include "renderer/imports.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/shaders/waves.h"

namespace {

constexpr int QUAD_VERTEXES = 4;
constexpr int QUAD_INDEXES = 6;

void DeformByWave(const deformRecord_t& deform) {
    // A wave that stands still swells the whole surface alike.
    const float spread = deform.wave.frequency == 0 ? 0 : deform.spread;
    // The sum of the coordinates sets the phase, so vertexes at the same place with the same
    // normal move together and seams stay closed.
    for (int i = 0; i < tess.usedVertexes; ++i) {
        vector3_t& position = tess.positions[i];
        position += tess.normals[i] * RB_EvalWave(deform.wave, (position.x + position.y + position.z) * spread);
    }
}

void DeformNormals(const waveParms_t& wave) {
    constexpr float NOISE_SCALE = 0.98f;
    constexpr float COMPONENT_SPACING = 100;

    for (int i = 0; i < tess.usedVertexes; ++i) {
        const vector3_t place = tess.positions[i] * NOISE_SCALE;
        vector3_t normal = tess.normals[i];
        for (int axis = 0; axis < 3; ++axis) {
            // The three components read the noise 0, 100 and 200 units along x, so that they do
            // not all change alike.
            const float x = place.x + COMPONENT_SPACING * static_cast<float>(axis);
            normal[axis] += wave.amplitude * R_NoiseAt(x, place.y, place.z, wave.frequency * tess.shaderTime);
        }
        tess.normals[i] = Vec3_RoughlyNormalized(normal);
    }
}

void DeformByBulge(const deformRecord_t& deform) {
    constexpr double STEPS_PER_RADIAN = WAVE_TABLE_SIZE / (2.0 * MATH_PI);
    const double now = backEnd.scene.timeMs / 1000.0 * deform.bulgeSpeed;
    for (int i = 0; i < tess.usedVertexes; ++i) {
        // The phase runs along the texture's s and moves on with the scene's time, not the
        // shader's. A phase of a quarter turn is a quarter of the table, where the sine is 1 and
        // the vertex rises by the full height.
        const double radians = tess.texCoords[TEXCOORDS_SURFACE][i].s * deform.bulgeWidth + now;
        tess.positions[i] +=
            tess.normals[i] * (Wave_AtStep(R_SineTable(), radians * STEPS_PER_RADIAN) * deform.bulgeHeight);
    }
}

void DeformByMove(const deformRecord_t& deform) {
    // The wave is evaluated once, so the surface moves as a whole and keeps its shape.
    const vector3_t offset = deform.moveVector * RB_EvalWave(deform.wave);
    for (int i = 0; i < tess.usedVertexes; ++i) tess.positions[i] += offset;
}

// Warns when the batch is not made of them alone.
int CountQuads(const char* deformName) {
    // Left-over vertexes are not counted: 10 vertexes make 2 quads and a warning, and 12 indexes
    // are then expected.
    const int quads = tess.usedVertexes / QUAD_VERTEXES;
    if (tess.usedVertexes % QUAD_VERTEXES != 0)
        ri.Printf(PRINTLEVEL_WARNING, "%s shader %s had odd vertex count\n", deformName, tess.shader->name);
    if (tess.usedIndexes != quads * QUAD_INDEXES)
        ri.Printf(PRINTLEVEL_WARNING, "%s shader %s had odd index count\n", deformName, tess.shader->name);
    return quads;
}

vector3_t QuadCenter(int first) {
    const batchVector_t* corners = &tess.positions[first];
    return (corners[0] + corners[1] + corners[2] + corners[3]) / QUAD_VERTEXES;
}

// The eye's forward, left and up in the batch's space.
axis_t LocalViewAxis() {
    axis_t axis = backEnd.view.orient.axis;
    for (vector3_t& row : axis.rows) row = Vec3_RotateByAxis(row, backEnd.orient.axis);
    return axis;
}

// Each quad is made anew, facing the eye.
void DeformToSprites() {
    // A square's half side is its corner distance divided by the root of 2: a corner 14.14 from
    // the centre gives 10.
    constexpr float HALF_SIDE_PER_CORNER_DISTANCE = 0.707f;
    const int quads = CountQuads("Autosprite");
    const axis_t view = LocalViewAxis();
    // A mirror's view is reversed, so left is turned round to keep the quad's winding and picture
    // right.
    const vector3_t left = backEnd.view.viewKind == VIEWKIND_MIRROR ? -view[1] : view[1];

    float scale = HALF_SIDE_PER_CORNER_DISTANCE;
    if (backEnd.entity->scaledAxes) {
        const float axisLength = Vec3_Length(backEnd.entity->axes[0]);
        // Turning the view axes into a scaled entity's space lengthened them by its scale.
        // Dividing by it here leaves the scale to act once, when the entity is drawn. Axes of
        // length zero shrink the quad to a point.
        scale = axisLength == 0 ? 0 : scale / axisLength;
    }

    // The new quads go over the old ones. This works because each old quad is read before its
    // replacement is added, one for one.
    tess.usedVertexes = tess.usedIndexes = 0;
    for (int first = 0; first < quads * QUAD_VERTEXES; first += QUAD_VERTEXES) {
        const vector3_t center = QuadCenter(first);
        const float radius = Vec3_Distance(tess.positions[first], center) * scale;
        RB_AddQuad(center, left * radius, view[2] * radius, tess.colors[first]);
    }
}

struct edge_t {
    uint32_t from, to;
    vector3_t middle;
    float length;
};

bool IsDrawnInThatDirection(const edge_t& edge, std::span<const uint32_t> triangles) {
    for (size_t i = 0; i < triangles.size(); ++i) {
        // The next corner stays within the triangle: after index 5 comes index 3, not 6.
        if (triangles[i] == edge.from && triangles[i - i % 3 + (i + 1) % 3] == edge.to) return true;
    }
    return false;
}

// Directed as the quad's triangles wind.
std::array<edge_t, 2> FindShortEdges(int quad) {
    // Four corners have six connections, the four sides and the two diagonals. In a quad of 8 by
    // 32 the two sides of 8 are the shortest, and they are the ends of its long axis.
    std::array<edge_t, 6> edges;
    auto next = edges.begin();
    const uint32_t end = (quad + 1) * QUAD_VERTEXES;
    for (uint32_t from = quad * QUAD_VERTEXES; from < end; ++from) {
        for (uint32_t to = from + 1; to < end; ++to) {
            const vector3_t a = tess.positions[from];
            const vector3_t b = tess.positions[to];
            *next++ = {from, to, (a + b) / 2, Vec3_Distance(a, b)};
        }
    }

    std::array<edge_t, 2> shortest;
    for (edge_t& edge : shortest) {
        edge_t& found = *std::ranges::min_element(edges, {}, &edge_t::length);
        edge = found;
        // Takes this edge out of the running, so the second pass finds the next shortest. The copy
        // above keeps the real length.
        found.length = INFINITY;
        if (!IsDrawnInThatDirection(edge, std::span{tess.indexes}.subspan(quad * QUAD_INDEXES, QUAD_INDEXES)))
            std::swap(edge.from, edge.to);
    }
    return shortest;
}

// Each quad turns about its long axis to face the eye.
void DeformToPivotingSprites() {
    // Six indexes are read for each quad, so the indexes limit the number as well as the vertexes
    // do.
    const int quads = std::min(CountQuads("Autosprite2"), tess.usedIndexes / QUAD_INDEXES);
    const vector3_t forward = LocalViewAxis()[0];
    for (int quad = 0; quad < quads; ++quad) {
        const std::array<edge_t, 2> ends = FindShortEdges(quad);
        // At right angles to both the long axis and the eye's forward, so the quad shows its full
        // width.
        vector3_t across = Vec3_Normalized(Vec3_Cross(ends[1].middle - ends[0].middle, forward));
        for (const edge_t& end : ends) {
            tess.positions[end.from] = end.middle - across * (end.length / 2);
            tess.positions[end.to] = end.middle + across * (end.length / 2);
            // Both ends follow the winding, which runs one way at one end and back at the other,
            // so the second needs the opposite direction.
            across = -across;
        }
    }
}

// The batch's first quad gives the place and height of a line of characters from a sheet of 16 x 16.
void DeformToText(std::string_view text) {
    constexpr int SHEET_SIDE = 16;
    constexpr float CELL = 1.0f / SHEET_SIDE;
    constexpr float CHARACTER_ASPECT = 0.75f;
    // Without a whole quad there is no place to put the text, and the batch stays as it is.
    if (tess.usedVertexes < QUAD_VERTEXES) return;

    const auto [bottom, top] =
        std::minmax({tess.positions[0].z, tess.positions[1].z, tess.positions[2].z, tess.positions[3].z});
    const vector3_t up = {0, 0, (top - bottom) / 2};
    // The first normal turned a quarter in the horizontal plane. Like `up`, it is half a
    // character's size.
    const vector3_t left = vector3_t{tess.normals[0].y, -tess.normals[0].x, 0} * (up.z * CHARACTER_ASPECT);
    // Centres the line. Characters are two half widths apart, so three of them stand at 2, 0 and
    // -2 half widths from the centre.
    vector3_t pen = QuadCenter(0) + left * (static_cast<float>(text.size()) - 1);

    tess.usedVertexes = tess.usedIndexes = 0;
    // Unsigned, so that codes from 128 do not become negative cells. Code 65 is row 4, column 1,
    // with its corner at (0.0625, 0.25).
    for (const uint8_t code : text) {
        const int row = code / SHEET_SIDE;
        const texCoord_t corner = {static_cast<float>(code % SHEET_SIDE) * CELL, static_cast<float>(row) * CELL};
        // A space adds no quad but still moves the pen. If nothing is added the batch stays empty,
        // and RB_IterateStages stops there.
        if (code != ' ') RB_AddQuad(pen, left, up, RGBA_WHITE, corner, {corner.s + CELL, corner.t + CELL});
        pen -= left * 2;
    }
}

}  // namespace

void RB_DeformBatch() {
    for (const deformRecord_t& deform : std::span{tess.shader->deforms}.first(tess.shader->deformCount)) {
        switch (deform.type) {
        case DEFORM_NONE: break;
        case DEFORM_WAVE: DeformByWave(deform); break;
        case DEFORM_NORMAL: DeformNormals(deform.wave); break;
        case DEFORM_BULGE: DeformByBulge(deform); break;
        case DEFORM_MOVE: DeformByMove(deform); break;
        case DEFORM_PROJECTION_SHADOW: RB_ProjectionShadowDeform(); break;
        case DEFORM_AUTOSPRITE: DeformToSprites(); break;
        case DEFORM_AUTOSPRITE2: DeformToPivotingSprites(); break;
        // The remaining types count up from DEFORM_TEXT0, and the difference picks the scene's
        // text line.
        default: DeformToText(Str_FromField(backEnd.scene.textLines[deform.type - DEFORM_TEXT0]));
        }
    }
}
