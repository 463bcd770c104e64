/*
 * Computes the light on an entity from a static part, read from the world's light grid or a
 * constant, plus the scene's dynamic lights, and stores the result in the entity. R_LightEntity
 * drives this through StaticLight and R_SampleGrid. Apart from that, R_LightsToLocal moves lights
 * into an entity's space, and has to run for that space before R_LightMissesBounds, which reads
 * the local points.
 */
#include "renderer/scene/lighting.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/scalar.h"
#include "renderer/images/color_tables.h"
#include "renderer/imports.h"
#include "renderer/shaders/waves.h"
#include "renderer/state.h"
#include "renderer/variables.h"
#include "renderer/world/world.h"

namespace {

constexpr float LIGHT_WITHOUT_GRID = 150;
constexpr float AMBIENT_BONUS = 32;  // so that nothing is ever quite black

// A light is as bright as this at its radius, and never counts as nearer than this.
constexpr float LIGHT_AT_RADIUS = 16;
constexpr float MIN_LIGHT_DISTANCE = 16;

constexpr int CELL_CORNERS = 8;
constexpr float FULL_WEIGHT = 0.99f;

constexpr vector3_t Grey(float level) {
    return {level, level, level};
}

vector3_t ToVector(const uint8_t (&color)[3]) {
    return {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2])};
}

// Corners beyond the grid, and the black ones inside walls, do not count.
lightSample_t R_SampleGrid(const lightGrid_t& grid, vector3_t point) {
    std::array<int, 3> cell;
    vector3_t fraction;
    for (int i = 0; i < 3; ++i) {
        const float position = (point[i] - grid.origin[i]) * grid.invSpacing[i];
        fraction[i] = position - std::floor(position);
        // The clamp gives a point outside the grid the nearest border cell; its fraction is still
        // that of the unclamped position.
        cell[i] = std::clamp(Math_FloatToInt(std::floor(position)), 0, grid.counts[i] - 1);
    }

    lightSample_t sum = {};
    float totalWeight = 0;
    for (int corner = 0; corner < CELL_CORNERS; ++corner) {
        float weight = 1;
        size_t index = 0;
        bool exists = true;
        for (int i = 2; i >= 0; --i) {
            // Bits 0, 1 and 2 of the corner number step along x, y and z. With fractions 0.25, 0
            // and 0.5, corner 5 steps along x and z and weighs 0.5 * 1 * 0.25 = 0.125.
            const int step = corner >> i & 1;
            weight *= step ? fraction[i] : 1 - fraction[i];
            index = index * grid.counts[i] + cell[i] + step;
            exists &= cell[i] + step < grid.counts[i];
        }
        // Existence is tested before the point is read: a step past the last column gives the
        // index of a point in the next row, or one beyond the array.
        if (!exists || ToVector(grid.points[index].ambient) == Grey(0)) continue;

        const mapGridPoint_t& sample = grid.points[index];
        totalWeight += weight;
        sum.ambient += ToVector(sample.ambient) * weight;
        sum.directed += ToVector(sample.directed) * weight;
        sum.direction += R_DirectionFromAngleBytes(sample.direction[0], sample.direction[1]) * weight;
    }

    // Skipped corners leave the weights short of 1, so a total of 0.5 doubles the sums. With no
    // usable corner the sums stay zero and nothing is divided.
    const float scale = totalWeight > 0 && totalWeight < FULL_WEIGHT ? 1 / totalWeight : 1;
    return {sum.ambient * scale * r_ambientScale->floatValue, sum.directed * scale * r_directedScale->floatValue,
            Vec3_Normalized(sum.direction)};
}

lightSample_t StaticLight(const sceneState_t& scene, vector3_t point) {
    const std::optional sample = scene.HasWorld() ? RE_SampleLightGrid(point) : std::nullopt;
    const vector3_t level = Grey(LIGHT_WITHOUT_GRID * colorState.identityLight);
    return sample.value_or(lightSample_t{level, level, renderer.sunDirection});
}

int Brightest(vector3_t color) {
    return Math_FloatToInt(std::max({color.x, color.y, color.z}));
}

}  // namespace

void R_LightEntity(const sceneState_t& scene, sceneEntity_t& entity) {
    // An entity that comes up again keeps the result of the first call.
    if (std::exchange(entity.lightingDone, true)) return;

    const vector3_t point = entity.fxFlags & RFX_LIGHTING_ORIGIN ? entity.lightPoint : entity.position;
    auto [ambient, directed, direction] = StaticLight(scene, point);
    // With the length of the directed light, the direction can be summed with the dynamic lights
    // in proportion to their power. It is normalized again at the end.
    direction *= Vec3_Length(directed);

    // Lights that are drawn on models for each pixel only turn the shadow.
    const bool drawnForEachPixel = r_dlightMode->intValue == DLIGHT_ALL_PIXELS;
    vector3_t shadowDirection = direction;
    for (const sceneLight_t& light : scene.lights) {
        vector3_t toLight = light.origin - point;
        const float distance = std::max(Vec3_Normalize(toLight), MIN_LIGHT_DISTANCE);
        // A radius of 200 gives 16 * 40000 / 10000 = 64 at distance 100, and 16 at distance 200.
        // The minimum distance keeps the power finite at the light itself.
        const float power = LIGHT_AT_RADIUS * light.radius * light.radius / (distance * distance);

        if (!drawnForEachPixel) {
            directed += light.color * power;
            shadowDirection = direction += toLight * power;
        } else if (cg_shadows->intValue == SHADOWS_STENCIL && !light.isLinear) {
            shadowDirection += toLight * power;
        }
    }

    ambient += Grey(AMBIENT_BONUS * colorState.identityLight);
    // Only the ambient light is capped, before it becomes bytes; the directed colour may go
    // higher.
    for (int i = 0; i < 3; ++i) ambient[i] = std::min<float>(ambient[i], colorState.identityLightByte);
    if (r_debuglight->intValue && entity.fxFlags & RFX_NOT_IN_MIRRORS)
        ri.Printf(PRINTLEVEL_ALL, "amb:%i  dir:%i\n", Brightest(ambient), Brightest(directed));

    const auto byte = [](float value) { return static_cast<uint8_t>(Math_FloatToInt(value)); };
    entity.ambientColor = ambient;
    entity.ambientBytes = {byte(ambient.x), byte(ambient.y), byte(ambient.z), UINT8_MAX};
    entity.directedColor = directed;
    entity.lightDirection = Vec3_RotateByAxis(Vec3_Normalized(direction), entity.axes);
    entity.shadowDirection = Vec3_RotateByAxis(Vec3_Normalized(shadowDirection), entity.axes);
}

void R_LightsToLocal(std::span<sceneLight_t> lights, const viewOrientation_t& space) {
    for (sceneLight_t& light : lights) {
        light.localOrigin = Vec3_RotateByAxis(light.origin - space.origin, space.axis);
        light.localEnd = Vec3_RotateByAxis(light.endPoint - space.origin, space.axis);
    }
}

// Tests the box around the light's segment, grown by the radius, so false does not prove contact.
// A light of radius 10 at the origin is kept for a box whose nearest corner is (9, 9, 0), about
// 12.7 away.
bool R_LightMissesBounds(const sceneLight_t& light, const bounds_t& bounds) {
    for (int i = 0; i < 3; ++i) {
        if (std::max(light.localOrigin[i], light.localEnd[i]) + light.radius < bounds.mins[i]) return true;
        if (std::min(light.localOrigin[i], light.localEnd[i]) - light.radius > bounds.maxs[i]) return true;
    }
    return false;
}

std::optional<lightSample_t> RE_SampleLightGrid(vector3_t point) {
    if (!renderer.world || renderer.world->lightGrid.points.empty()) return std::nullopt;
    return R_SampleGrid(renderer.world->lightGrid, point);
}
