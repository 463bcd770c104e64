/*
 * Draws the batch gathered in `tess` with its shader. RB_BeginSurface empties the batch and sets
 * its shader and fog, geometry is added, and RB_EndSurface draws it and empties it again. On the
 * way RB_IterateStages deforms the vertexes or prepares the static ranges, then draws either one
 * light's pass or the stages, projected lights and fog. The view, entity and light come from
 * `backEnd`, so they must be set before the batch ends.
 */
#include "renderer/shaders/draw_batch.h"

#include <algorithm>

#include "abi/surface.h"
#include "base/error.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/backend/shadows.h"
#include "renderer/backend/sky.h"
#include "renderer/images/image.h"
#include "renderer/imports.h"
#include "renderer/shaders/fog.h"
#include "renderer/shaders/registry.h"
#include "renderer/shaders/stage_data.h"
#include "renderer/variables.h"
#include "renderer/vulkan/frame.h"
#include "renderer/vulkan/static_world.h"
#include "renderer/world/surfaces.h"

namespace {

constexpr float NORMAL_LINE_LENGTH = 2;

// A mirror's view reverses the winding of triangles, and stays the back end's view when pictures follow.
bool IsMirrored() {
    return backEnd.view.viewKind == VIEWKIND_MIRROR && !backEnd.is2D;
}

void DrawWith(const pipelinePair_t& pipelines) {
    vk_bind_pipeline_index(IsMirrored() ? pipelines.mirror : pipelines.normal);
    vk_draw_batch(backEnd.depthRange, true);
}

// False when the frame has no room for them.
bool RB_UploadUniforms(bool withFog) {
    vk_uniforms_t uniforms = {.eye = backEnd.orient.eyeLocal};
    if (withFog) RB_FillFogUniforms(uniforms);
    return vk_upload_uniforms(uniforms);
}

void PrepareLayers(const stageRecord_t& stage) {
    for (int i = 0; i < stage.layerCount; ++i) {
        GL_SelectTexture(i);
        RB_BindLayerImage(stage.layers[i]);
        // A static batch has its coordinates and colours in the world's buffer, so only the images
        // have to be bound.
        if (tess.staticItem) continue;
        // The stream bits of the layers follow each other, so shifting by the layer's number finds
        // its own.
        if (stage.streams & (STREAM_ST0 << i)) RB_ComputeStageTexCoords(i, stage.layers[i]);
        if (stage.streams & (STREAM_COLOR0 << i)) RB_ComputeStageColors(i, stage.layers[i]);
    }
    // Later binds count on the first unit, such as the white image that DrawStages puts there.
    GL_SelectTexture(0);
}

void DrawStages(bool withFog) {
    const shaderRecord_t& shader = *tess.shader;
    // Without its uniforms the batch is left out rather than drawn with those of another.
    if ((withFog || (shader.streams & STREAM_NORMAL)) && !RB_UploadUniforms(withFog)) return;
    if (withFog) vk_set_descriptor_slot(SLOT_STAGE_FOG, standardImages.fog->texture.descriptor);

    uint32_t sharedStreams = shader.streams;
    for (const stageRecord_t& stage : shader.stages) {
        PrepareLayers(stage);
        // White in the first layer leaves the lightmap of the second to be seen alone.
        if (r_lightmap->intValue && stage.layers[1].isLightmap) GL_Bind(standardImages.white);

        // The streams that the stages share are bound with the first stage only, since the
        // exchange leaves zero for the rest.
        vk_bind_vertex_streams(std::exchange(sharedStreams, 0) | stage.streams, &stage);
        DrawWith(withFog ? stage.fogPipelines : stage.pipelines);
        if (stage.isDepthFragment) DrawWith(stage.depthFragmentPipelines);
        // Showing lightmaps ends at the first stage that has one, before other stages can cover
        // it.
        if (r_lightmap->intValue && (stage.layers[0].isLightmap || stage.layers[1].isLightmap)) return;
    }
}

bool TakesProjectedLights(const shaderRecord_t& shader) {
    return r_dlightMode->intValue == DLIGHT_PROJECTED && tess.lightBits && shader.sort <= SORT_OPAQUE &&
           !(shader.surfaceFlags & (SURF_SKY | SURF_NODLIGHT));
}

void DrawFogPass() {
    if (!RB_UploadUniforms(true)) return;

    const shaderRecord_t& shader = *tess.shader;
    const vk_fog_pass_t pass = shader.fogMode == FOG_MODE_VOLUME ? FOG_PIPE_VOLUME : FOG_PIPE_DEPTH_EQUAL;
    vk_set_descriptor_slot(SLOT_PASS_FOG, standardImages.fog->texture.descriptor);
    // A shader without stages has had no stream bound by DrawStages.
    if (shader.stages.empty()) vk_bind_vertex_streams(STREAM_POSITION);
    // Culling and polygon offset must match the surface's own, or the depth-equal pass would miss
    // its pixels.
    vk_bind_pipeline_index(vk_pipes.fog_pipes[pass][RB_BatchCulling()][shader.polygonOffset]);
    vk_draw_batch(backEnd.depthRange, true);
}

bool ShowsTriangles() {
    // The value 1 shows the edges only until bloom is finished, while other values go on after it.
    if (r_showtris->intValue == 1 && backEnd.bloomFinished) return false;
    return r_showtris->intValue && tess.usedIndexes > 0 && !(tess.shader->isSky && r_fastsky->intValue);
}

void DrawTriangleEdges() {
    const vk_wire_color_t color = backEnd.light ? WIRE_LIT : tess.staticItem ? WIRE_STATIC : WIRE_ORDINARY;
    vk_bind_tess_indexes();
    vk_bind_vertex_streams(STREAM_POSITION);
    vk_bind_pipeline_index(vk_pipes.wire_pipes[color][IsMirrored()]);
    vk_draw_batch(DEPTH_RANGE_NEAREST, true);
}

// Uses up the batch.
void DrawNormals() {
    // Static, because `tess` is given a pointer to it.
    static constexpr std::array<texCoord_t, 2 * SHADER_MAX_VERTEXES> NO_COORDINATES = {};

    // Each vertex spreads into two slots of the same array, 3 into 6 and 7. Going upwards, vertex
    // 0 would overwrite vertex 1 before it was read.
    for (int i = tess.usedVertexes - 1; i >= 0; --i) {
        const vector3_t position = tess.positions[i];
        tess.positions[2 * i] = position;
        tess.positions[2 * i + 1] = Vec3_MA(position, NORMAL_LINE_LENGTH, tess.normals[i]);
    }
    tess.usedVertexes *= 2;
    std::fill_n(tess.layerColors[0].begin(), tess.usedVertexes, RGBA_WHITE);
    tess.uploadTexCoords[0] = NO_COORDINATES.data();

    GL_Bind(standardImages.white);
    vk_bind_vertex_streams(STREAM_POSITION | STREAM_COLOR0 | STREAM_ST0);
    vk_bind_pipeline_index(vk_pipes.normal_lines_pipe);
    vk_draw_batch(DEPTH_RANGE_NEAREST, false);
}

// A static batch holds its geometry in the world's buffer.
void CountBatch() {
    const meshCounts_t batch =
        tess.staticItem ? RB_StaticBatchCounts() : meshCounts_t{tess.usedVertexes, tess.usedIndexes};
    backEndCounters_t& counters = backEnd.counters;
    // Light passes draw the same geometry again, so they are counted apart.
    if (backEnd.light) {
        counters.litVertexes += batch.vertexes;
        counters.litIndexes += batch.indexes;
        return;
    }
    ++counters.batches;
    counters.vertexes += batch.vertexes;
    counters.indexes += batch.indexes;
    // 300 indexes under a shader of 2 stages count as 600.
    counters.drawnIndexes += batch.indexes * static_cast<int>(tess.shader->stages.size());
}

void DrawBatch() {
    if (tess.shader == builtinShaders.stencilShadow) return RB_ShadowVolume();
    if (r_debugSort->intValue && tess.shader->sort > r_debugSort->floatValue && !backEnd.viewDrawnThisFrame) return;

    // Counted before drawing, as deforms can change the number of vertexes and indexes.
    CountBatch();
    if (tess.shader->isSky)
        RB_SkyStageIterator();
    else
        RB_IterateStages();

    if (ShowsTriangles()) DrawTriangleEdges();
    // Comes last, because it doubles the positions in place and spoils the batch for other passes.
    if (r_shownormals->intValue && !tess.staticItem) DrawNormals();
}

texImage_t* CurrentFrame(const texLayer_t& layer) {
    const double frame = tess.shaderTime * layer.framesPerSecond;
    // A time before the shader's start, or one that is not finite, shows the first frame.
    // Otherwise the frames repeat: 7.25 with 4 frames becomes 3.25, which is frame 3.
    if (layer.frameCount <= 1 || !std::isfinite(frame) || frame < 0) return layer.frames[0];
    return layer.frames[Math_FloatToInt(std::fmod(frame, layer.frameCount))];
}

}  // namespace

void RB_BeginSurface(const shaderRecord_t* shader, int fog) {
    // The static geometry belongs to the shader that was asked for, so a remapped one must go
    // through the ordinary path.
    tess.staticAllowed = shader->staticArea.eligible && !shader->remapTarget;
    tess.shader = shader->remapTarget ? shader->remapTarget : shader;
    tess.fog = fog;
    tess.usedIndexes = tess.usedVertexes = 0;
    tess.lightBits = 0;
    // Reads `tess.shader`, so it comes after that is set.
    RB_UpdateShaderTime();
}

void RB_UpdateShaderTime() {
    tess.shaderTime = backEnd.scene.timeSeconds - tess.shader->timeOffset;
    // A clamp time of zero means no limit. With a limit of 2 the shader's time runs up to 2 and
    // stays there.
    if (tess.shader->clampTime != 0) tess.shaderTime = std::min(tess.shaderTime, tess.shader->clampTime);
}

void RB_EndSurface() {
    // The limits are checked before anything is drawn, and exceeding one drops with an error.
    if (tess.usedIndexes > SHADER_MAX_INDEXES) Com_Error(ERROR_DROP, "RB_EndSurface() - SHADER_MAX_INDEXES hit");
    if (tess.usedVertexes > SHADER_MAX_VERTEXES) Com_Error(ERROR_DROP, "RB_EndSurface() - SHADER_MAX_VERTEXES hit");

    if (tess.usedIndexes > 0) DrawBatch();
    tess.usedIndexes = tess.usedVertexes = 0;
    // Otherwise the next batch would be taken for a static one.
    tess.staticItem = 0;
}

void RB_IterateStages() {
    if (tess.staticItem)
        RB_PrepareStaticRanges();
    else
        RB_DeformBatch();
    // Deforms may have left nothing to draw.
    if (tess.usedIndexes == 0) return;
    if (backEnd.light) return RB_DrawLitPass();

    const shaderRecord_t& shader = *tess.shader;
    const bool isFogged = tess.fog && shader.fogMode != FOG_MODE_NONE;
    vk_bind_tess_indexes();
    DrawStages(isFogged && shader.fogInStage);
    // The stages have already mixed in the fog, so a pass over them would fog the surface twice.
    if (isFogged && shader.fogInStage) return;

    if (TakesProjectedLights(shader)) {
        RB_ProjectDynamicLights();
        // Drawing the lights can leave other indexes bound, and the fog pass needs the whole batch
        // again.
        if (isFogged) vk_bind_tess_indexes();
    }
    if (isFogged) DrawFogPass();
}

void RB_BindLayerImage(const texLayer_t& layer) {
    if (layer.isVideo) {
        // The video moves on and its picture is uploaded before the layer's image is bound.
        ri.CIN_RunCinematic(layer.videoHandle);
        ri.CIN_UploadCinematic(layer.videoHandle);
    }

    if (!layer.isScreenMap)
        GL_Bind(CurrentFrame(layer));
    else if (const VkDescriptorSet screenMap = vk_screen_map_descriptor())
        vk_set_descriptor_slot(SLOT_TEXTURE0 + backEnd.textureUnit, screenMap);
    else
        GL_Bind(standardImages.black);
}

vk_face_culling_t RB_BatchCulling() {
    const vk_face_culling_t culling = tess.shader->cullMode;
    // A mirror turns front into back, so the two swap, while two-sided surfaces have nothing to
    // swap.
    if (!IsMirrored() || culling == CULL_TWO_SIDED) return culling;
    return culling == CULL_FRONT_SIDED ? CULL_BACK_SIDED : CULL_FRONT_SIDED;
}
