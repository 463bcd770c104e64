/*
 * Adds dynamic light to the batch in `tess` in two ways. The lit pass draws one chosen layer
 * again, with uniforms that describe `backEnd.light`. The projected way works on the CPU: for each
 * light that the batch's bits name, it writes coordinates, colors and clip bits for the vertexes,
 * drops triangles that lie beyond one side of the light's box, and draws the rest. It overwrites
 * the first layer's coordinates and colors in `tess`, so whatever needs those has to be drawn
 * before.
 */
#include <cmath>

#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/images/color_tables.h"
#include "renderer/images/image.h"
#include "renderer/shaders/draw_batch.h"
#include "renderer/shaders/fog.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/variables.h"

namespace {

// A bit for each side of the light's box that a vertex lies beyond.
using clipBits_t = uint8_t;
// All six bits, so a vertex marked with it shares a bit with any side its neighbors lie beyond and
// cannot keep a triangle by itself.
constexpr clipBits_t CLIPPED_EVERYWHERE = 0x3f;

// Without a last pass to brighten the picture, the light must make up for what the textures were given.
vector3_t PixelLightColor(const sceneLight_t& light) {
    if (R_GammaIsAppliedLast()) return light.color;
    // With r_intensity 2 and r_gamma 1 the factor is 4.
    return light.color * (2 * std::pow(r_intensity->floatValue, r_gamma->floatValue));
}

vk_uniforms_t LightUniforms(const sceneLight_t& light) {
    vk_uniforms_t uniforms = {
        .eye = backEnd.orient.eyeLocal,
        .lightOrigin = light.localOrigin,
        .lightColor = PixelLightColor(light),
        .lightInverseRadiusSquared = 1 / (light.radius * light.radius),
    };
    if (light.isLinear) {
        uniforms.lightVector = light.localEnd - light.localOrigin;
        const float lengthSquared = Vec3_LengthSquared(uniforms.lightVector);
        // A line whose ends coincide gets 0 here, not a division by zero.
        uniforms.lightInverseLengthSquared = lengthSquared > 0 ? 1 / lengthSquared : 0;
    }
    return uniforms;
}

// Each axis has two bits, the lower for the negative side. Sideways the box reaches half the
// radius, which is where the texture coordinates leave 0 to 1. With radius 200, a `toLight` of
// (150, 0, -250) sets 2 for x and 16 for z, giving 18.
clipBits_t ClipBits(vector3_t toLight, float radius) {
    const vector3_t reach = {radius / 2, radius / 2, radius};
    clipBits_t bits = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (toLight[axis] < -reach[axis]) bits |= 1 << 2 * axis;
        if (toLight[axis] > reach[axis]) bits |= 2 << 2 * axis;
    }
    return bits;
}

// The spot is projected straight down, and fades out over the outer half of the light's height.
void ProjectLight(const sceneLight_t& light, std::span<clipBits_t> clipBits) {
    float intensity = 0;
    for (int i = 0; i < tess.usedVertexes; ++i) {
        const vector3_t toLight = light.localOrigin - tess.positions[i];
        tess.layerTexCoords[0][i] = {toLight.x / light.radius + 0.5f, toLight.y / light.radius + 0.5f};

        if (!r_dlightBacks->intValue && Vec3_Dot(tess.normals[i], toLight) < 0) {
            clipBits[i] = CLIPPED_EVERYWHERE;
        } else {
            clipBits[i] = ClipBits(toLight, light.radius);
            // Full up to half the radius in height, then falling to 0 at the radius: with radius
            // 200, a height of 150 gives 0.5, or 127.5.
            intensity = UINT8_MAX * std::clamp(2 - 2 * std::abs(toLight.z) / light.radius, 0.0f, 1.0f);
        }
        const vector3_t color = light.color * intensity;
        tess.layerColors[0][i] = {Color_SaturateByte(color.x), Color_SaturateByte(color.y), Color_SaturateByte(color.z),
                                  UINT8_MAX};
    }
    tess.uploadTexCoords[0] = tess.layerTexCoords[0].data();
}

// The result is a view into `kept`, which needs room for all the batch's indexes and must outlive
// it.
std::span<const uint32_t> KeepLitTriangles(std::span<const clipBits_t> clipBits, std::span<uint32_t> kept) {
    size_t count = 0;
    for (int i = 0; i + 3 <= tess.usedIndexes; i += 3) {
        const uint32_t* corners = &tess.indexes[i];
        // A common bit means that all three corners lie beyond the same side. Corners beyond
        // different sides share none, and their triangle stays, since it may still cross the box.
        if (clipBits[corners[0]] & clipBits[corners[1]] & clipBits[corners[2]]) continue;
        std::copy_n(corners, 3, &kept[count]);
        count += 3;
    }
    return kept.first(count);
}

void DrawProjectedLight(const sceneLight_t& light) {
    std::array<clipBits_t, SHADER_MAX_VERTEXES> clipBits;
    std::array<uint32_t, SHADER_MAX_INDEXES> indexStore;
    ProjectLight(light, clipBits);
    const std::span<const uint32_t> indexes = KeepLitTriangles(clipBits, indexStore);
    if (indexes.empty()) return;

    GL_Bind(standardImages.dynamicLight);
    vk_bind_index_array(indexes);
    vk_bind_vertex_streams(STREAM_POSITION | STREAM_COLOR0 | STREAM_ST0);
    vk_bind_pipeline_index(vk_pipes.light_add_pipes[light.isAdditive][RB_BatchCulling()][tess.shader->polygonOffset]);
    vk_draw_batch(backEnd.depthRange, true);

    backEnd.counters.litVertexes += tess.usedVertexes;
    backEnd.counters.litIndexes += static_cast<int>(indexes.size());
    backEnd.counters.drawnIndexes += static_cast<int>(indexes.size());
}

}  // namespace

void RB_DrawLitPass() {
    const shaderRecord_t& shader = *tess.shader;
    if (shader.lightStage == NO_LIGHT_STAGE) return;

    const bool isFogged = tess.fog && shader.fogMode != FOG_MODE_NONE;
    vk_uniforms_t uniforms = LightUniforms(*backEnd.light);
    // The fog shares the light's uniform block, so it has to be filled in before the upload.
    if (isFogged) RB_FillFogUniforms(uniforms);
    if (!vk_upload_uniforms(uniforms)) return;
    if (isFogged) vk_set_descriptor_slot(SLOT_PASS_FOG, standardImages.fog->texture.descriptor);

    const stageRecord_t& stage = shader.stages[shader.lightStage];
    const texLayer_t& layer = stage.layers[shader.lightLayer];
    GL_SelectTexture(0);
    RB_BindLayerImage(layer);
    if (!tess.staticItem) RB_ComputeStageTexCoords(shader.lightLayer, layer);

    // `isFogged` also picks the pipeline, so it must agree with the uniforms and the fog image
    // bound above.
    const auto& pipelines = backEnd.light->isLinear ? vk_pipes.pixel_line_light_pipes : vk_pipes.pixel_light_pipes;
    vk_bind_pipeline_index(
        pipelines[RB_BatchCulling()][shader.polygonOffset][isFogged][shader.cullMode == CULL_TWO_SIDED]);
    vk_bind_tess_indexes();
    vk_bind_light_pass_streams(stage, shader.lightLayer);
    vk_draw_batch(backEnd.depthRange, true);
}

void RB_ProjectDynamicLights() {
    // Bit i stands for light i of the scene, so the shift happens for undrawn lights too: bits of
    // 5 draw lights 0 and 2.
    uint32_t bits = tess.lightBits;
    for (const sceneLight_t& light : backEnd.scene.lights) {
        if (bits & 1) DrawProjectedLight(light);
        bits >>= 1;
    }
}
