/*
 * Turns collision brushes into polygons, so that triggers, player clips and slick floors can be
 * seen in the game. CL_BuildTriggerVis collects the brushes from the clip map and the entity text,
 * and AddBrush works out the corners of each face, which Wind then puts in drawing order. The
 * result stays in `kinds`, from which CL_AddTriggerVisToScene hands the visible faces to the
 * renderer. The faces are copies, so they have to be built again when the clip map changes.
 */
#include "client/trigger_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "abi/surface.h"
#include "base/error.h"
#include "base/geometry.h"
#include "base/parse.h"
#include "base/text.h"
#include "client/screen/video.h"
#include "client/variables.h"
#include "collision/clip_map.h"
#include "common/cvar.h"

namespace {

// These values index `kinds`, so its entries must keep the same order.
enum brushKind_t { KIND_TRIGGER, KIND_CLIP, KIND_SLICK, KIND_COUNT };

constexpr size_t MAX_FACE_VERTEXES = 64;
constexpr float PARALLEL_DETERMINANT = 0.001f;
constexpr float OUTSIDE_EPSILON = 0.001f;
constexpr float FACE_LIFT = 1.0f / 16;  // off the surface, so that the face is not hidden in it
constexpr float TEXTURE_SCALE = 1.0f / 32;
// A normal with z of 0.7 belongs to a slope of about 45.6 degrees; anything steeper is no floor.
constexpr float FLOOR_NORMAL_Z = 0.7f;

// One side of a brush. It may have no vertexes, and then its bounds are not set and must not be
// read.
struct face_t {
    std::vector<polyVertex_t> vertexes;
    bounds_t bounds;
};

struct kindView_t {
    const char* variable;
    const char* shaderVariable;
    rgba_t color;
    refHandle_t shader = 0;
    // For each brush, one face for each of its sides, in the same order, empty ones included.
    std::vector<std::vector<face_t>> brushes;  // newest last
};

std::array<kindView_t, KIND_COUNT> kinds = {{
    {"r_renderTriggerBrushes", "r_renderTriggerBrushesShader", {0, 128, 0, 255}},
    {"r_renderClipBrushes", "r_renderClipBrushesShader", {128, 0, 0, 255}},
    {"r_renderSlickSurfaces", "r_renderSlickSurfacesShader", {0, 64, 128, 255}},
}};

bool IsFloor(vector3_t normal) {
    return normal.z >= FLOOR_NORMAL_Z;
}

// Along the axis that the face looks along most; ties go to x, then to y.
texCoord_t TextureCoordinates(vector3_t p, vector3_t normal) {
    // Coordinates come from the position in the world, so the texture runs on across neighbouring
    // brushes and repeats every 32 units. On a floor, the point (64, 32, 0) gives (-2, -1).
    const vector3_t n = {std::abs(normal.x), std::abs(normal.y), std::abs(normal.z)};
    if (n.x >= n.y && n.x >= n.z) return {-p.y * TEXTURE_SCALE, -p.z * TEXTURE_SCALE};
    if (n.y >= n.z) return {-p.x * TEXTURE_SCALE, -p.z * TEXTURE_SCALE};
    return {-p.x * TEXTURE_SCALE, -p.y * TEXTURE_SCALE};
}

// Finds the point common to three planes by Cramer's rule. The planes x = 8, y = 16 and z = 24
// have determinant 1 and meet at (8, 16, 24). A determinant near zero means that they share no
// single point, as when two are parallel.
std::optional<vector3_t> Corner(const plane_t& a, const plane_t& b, const plane_t& c) {
    const float determinant = Vec3_Dot(a.normal, Vec3_Cross(b.normal, c.normal));
    if (std::abs(determinant) < PARALLEL_DETERMINANT) return std::nullopt;
    return (Vec3_Cross(b.normal, c.normal) * a.dist + Vec3_Cross(c.normal, a.normal) * b.dist +
            Vec3_Cross(a.normal, b.normal) * c.dist) *
           (1 / determinant);
}

// Three planes can also meet outside the brush, where another side cuts the point off. The
// tolerance is needed because a true corner lies on its own planes, and rounding may put it
// slightly in front of one.
bool InsideBrush(const clipBrush_t& brush, vector3_t point) {
    return std::none_of(brush.sides.begin(), brush.sides.end(), [&](const clipBrushSide_t& side) {
        return Plane_Distance(side.plane, point) > OUTSIDE_EPSILON;
    });
}

void AddCorner(face_t& face, vector3_t corner, vector3_t normal, rgba_t color) {
    // Corners beyond the limit are dropped. The texture uses the corner before it is lifted off
    // the surface.
    if (face.vertexes.size() < MAX_FACE_VERTEXES)
        face.vertexes.push_back({corner + normal * FACE_LIFT, TextureCoordinates(corner, normal), color});
}

// Round the centre, in the order of the angle from the first corner.
void Wind(face_t& face, vector3_t normal) {
    if (face.vertexes.empty()) return;
    // The positions are already lifted, so the bounds enclose the face as it is drawn.
    face.bounds = Bounds_Clear();
    vector3_t centre = {};
    for (const polyVertex_t& vertex : face.vertexes) {
        Bounds_AddPoint(vertex.position, face.bounds);
        centre += vertex.position;
    }
    centre = centre * (1.0f / static_cast<float>(face.vertexes.size()));

    const vector3_t first = face.vertexes[0].position - centre;
    const float radius = Vec3_Length(first);
    const auto key = [&](const polyVertex_t& vertex) {
        const vector3_t offset = vertex.position - centre;
        const float along = Vec3_Dot(Vec3_Normalized(offset), first);
        // The key grows from 0 to 4 * radius over one full turn without computing an angle.
        // Corners a quarter turn apart get 0, 1, 2 and 3 times the radius. The sign of the cross
        // product tells the first half turn from the second, and both formulas give 2 * radius
        // where the halves meet.
        return Vec3_Dot(Vec3_Cross(offset, first), normal) >= 0 ? radius - along : 3 * radius + along;
    };
    std::stable_sort(face.vertexes.begin(), face.vertexes.end(),
                     [&](const polyVertex_t& a, const polyVertex_t& b) { return key(a) < key(b); });
}

// Tries each set of three sides once, so the work grows with the cube of their number. A box has
// 20 such sets; 8 give a corner, and each corner goes to three faces, which leaves four for each
// face.
void AddBrush(const clipBrush_t& brush, vector3_t origin, brushKind_t kind) {
    const std::span<const clipBrushSide_t> sides = brush.sides;
    const rgba_t color = kinds[kind].color;
    std::vector<face_t> faces(sides.size());
    // On a slick brush, the sides that are no floor keep empty faces.
    const auto receives = [&](size_t side) { return kind != KIND_SLICK || IsFloor(sides[side].plane.normal); };

    for (size_t i = 0; i < sides.size(); ++i)
        for (size_t j = i + 1; j < sides.size(); ++j)
            for (size_t k = j + 1; k < sides.size(); ++k) {
                const std::optional<vector3_t> corner = Corner(sides[i].plane, sides[j].plane, sides[k].plane);
                if (!corner || !InsideBrush(brush, *corner)) continue;
                // The planes are in the brush's own coordinates, so the origin is added only after
                // the inside test.
                const vector3_t placed = *corner + origin;
                for (const size_t side : {i, j, k})
                    if (receives(side)) AddCorner(faces[side], placed, sides[side].plane.normal, color);
            }

    for (size_t side = 0; side < sides.size(); ++side) Wind(faces[side], sides[side].plane.normal);
    kinds[kind].brushes.push_back(std::move(faces));
}

struct entityFacts_t {
    int model = 0;
    bool trigger = false;
    vector3_t origin = {};
};

bool NamesTrigger(std::string_view className) {
    constexpr std::string_view WORD = "trigger";
    // The word may stand anywhere in the name and in any case. Adding to `at`, rather than
    // subtracting from the size, keeps names shorter than the word from wrapping round.
    for (size_t at = 0; at + WORD.size() <= className.size(); ++at)
        if (Str_EqualNoCase(className.substr(at, WORD.size()), WORD)) return true;
    return false;
}

// A text that ends inside an entity ends the walk.
std::optional<entityFacts_t> ReadEntity(const char*& cursor) {
    entityFacts_t facts;
    for (;;) {
        const char* key = Parse_NextToken(cursor);
        if (!cursor) return std::nullopt;
        if (Str_Equal(key, "}")) return facts;

        const bool model = Str_Equal(key, "model");
        const bool className = Str_Equal(key, "classname");
        const bool origin = Str_Equal(key, "origin");
        if (!model && !className && !origin) continue;

        const char* value = Parse_NextToken(cursor);
        if (!cursor) return std::nullopt;
        // "*12" means model 12 of the map. Any other model text leaves the number as it was, which
        // is 0 at first.
        if (model && value[0] == '*') facts.model = std::atoi(value + 1);
        if (className) facts.trigger = NamesTrigger(value);
        if (origin) std::sscanf(value, "%f %f %f", &facts.origin.x, &facts.origin.y, &facts.origin.z);
    }
}

void AddTriggers() {
    const char* cursor = CM_EntityString();
    Parse_BeginText("entities");
    for (;;) {
        const char* token = Parse_NextToken(cursor);
        if (!cursor) return;
        if (!Str_Equal(token, "{")) Com_Error(ERROR_DROP, "mape is borked\n");

        const std::optional<entityFacts_t> entity = ReadEntity(cursor);
        if (!entity) return;
        // Model 0 is turned down along with negative numbers, so an entity without a model of its
        // own adds nothing. The upper limit guards the index below.
        if (!entity->trigger || entity->model <= 0 || entity->model >= static_cast<int>(cm.subModels.size())) continue;
        for (const clipBrush_t* brush : cm.subModels[entity->model].leaf.brushes)
            AddBrush(*brush, entity->origin, KIND_TRIGGER);
    }
}

bool HasSlickFloor(const clipBrush_t& brush) {
    return std::any_of(brush.sides.begin(), brush.sides.end(), [](const clipBrushSide_t& side) {
        // The flag and the slope must belong to the same side; a slick wall on a brush with an
        // ordinary floor does not count.
        return (side.surfaceFlags & SURF_SLICK) && IsFloor(side.plane.normal);
    });
}

bool InView(const bounds_t& bounds, std::span<const plane_t, 5> frustum) {
    // A box is rejected only when it lies wholly behind one plane. One that is outside near a
    // corner of the view may still pass, which costs a polygon but hides nothing.
    return std::none_of(frustum.begin(), frustum.end(),
                        [&](const plane_t& plane) { return Plane_BoxSide(bounds, plane) == BOX_BEHIND; });
}

}  // namespace

void CL_BuildTriggerVis() {
    for (kindView_t& kind : kinds) {
        // Without this, a second build would add its brushes to those of the last one.
        kind.brushes.clear();
        Cvar_Get(kind.variable, "0", CVAR_ARCHIVE_CHANGED);
        const cvar_t* shader = Cvar_Get(kind.shaderVariable, "tcRenderShader", CVAR_ARCHIVE_CHANGED);
        // The shader's name is read here only, so a change to the variable shows after the next
        // build. Without a renderer the handle is 0.
        kind.shader = re.RE_RegisterShader ? re.RE_RegisterShader(shader->text) : 0;
    }

    AddTriggers();
    for (const clipBrush_t& brush : cm.brushes) {
        // The two tests are independent: a brush that passes both is stored under both kinds.
        if (brush.contents & CONTENTS_PLAYERCLIP) AddBrush(brush, {}, KIND_CLIP);
        if (HasSlickFloor(brush)) AddBrush(brush, {}, KIND_SLICK);
    }
}

void CL_AddTriggerVisToScene() {
    for (const kindView_t& kind : kinds) {
        // The switch is read for each scene, so a kind can be turned on or off without a new
        // build.
        if (kind.brushes.empty() || Cvar_GetIntegerValue(kind.variable) == 0) continue;

        const std::span<const plane_t, 5> frustum = re.RE_GetViewFrustum();
        for (auto brush = kind.brushes.rbegin(); brush != kind.brushes.rend(); ++brush)
            for (const face_t& face : *brush) {
                if (face.vertexes.empty() || !InView(face.bounds, frustum)) continue;
                re.RE_AddPolyToScene(kind.shader, static_cast<int>(face.vertexes.size()), face.vertexes);
            }
    }
}
