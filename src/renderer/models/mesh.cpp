/*
 * Turns surface data read by a model loader into hunk storage, and later feeds it to the batch
 * being drawn. While loading, sizes and indexes are checked first and the finished source is
 * copied last. While drawing, the entity's frames are clamped into a blend, and a surface's
 * indexes and texture coordinates go to the shared `tess`.
 */
#include "renderer/models/mesh.h"

#include "base/text.h"
#include "renderer/backend/backend.h"
#include "renderer/backend/batch.h"
#include "renderer/imports.h"
#include "renderer/shaders/registry.h"

std::string Mesh_Name(std::span<const char> field) {
    return std::string{Str_FromField(field.first(field.size() - 1))};
}

bool Mesh_FitsBatch(const char* loader, const char* path, const std::string& name, int64_t vertexes,
                    int64_t triangles) {
    const auto fits = [&](int64_t count, int most, const char* what) {
        if (count <= most) return true;
        ri.Printf(PRINTLEVEL_WARNING, "%s: %s has more than %i %s on %s (%i).\n", loader, path, most, what,
                  name.empty() ? "a surface" : name.c_str(), static_cast<int>(count));
        return false;
    };
    // Three indexes make a triangle, so a limit of 3000 indexes would admit 2999 / 3 = 999
    // triangles. The first test to fail ends the check, so at most one warning is printed.
    return fits(vertexes, SHADER_MAX_VERTEXES - 1, "verts") &&
           fits(triangles, (SHADER_MAX_INDEXES - 1) / 3, "triangles");
}

std::vector<uint32_t> Mesh_TakeTriangles(ModelReader& file, int64_t offset, int64_t count, uint32_t firstVertex,
                                         uint32_t vertexCount) {
    std::vector<uint32_t> indexes = file.Take<uint32_t>(offset, count * 3).ToVector();
    for (uint32_t& index : indexes) {
        // Unsigned wrap lets one comparison catch both ends. With first vertex 100 and 20
        // vertexes, 119 becomes 19 and passes, while 99 wraps to a huge number and fails.
        index -= firstVertex;
        if (index >= vertexCount) file.Fail();
    }
    return indexes;
}

void Mesh_Store(modelSurface_t& surface, surfaceKind_t kind, const meshSource_t& source) {
    std::vector<shaderRecord_t*> shaders;
    for (const std::string& name : source.shaderNames) {
        shaderRecord_t* shader = R_FindOrLoadShaderSafe(name.c_str(), LMINDEX_NONE, true);
        shaders.push_back(shader->isDefaulted ? builtinShaders.missing : shader);
    }

    surface.kind = kind;
    Y_strncpyz(surface.name, Str_Lowered(source.name));
    surface.shaders = R_HunkCopy(shaders);
    surface.indexes = R_HunkCopy(source.indexes);
    surface.texCoords = R_HunkCopy(source.texCoords);
}

frameBlend_t Mesh_BlendFrames(int frame, int oldFrame, float oldShare, size_t frameCount) {
    frameBlend_t blend = {Mesh_ClampFrame(frame, frameCount), Mesh_ClampFrame(oldFrame, frameCount), oldShare};
    // Compared after clamping: in a model of 10 frames, 12 and 15 both become 9, so nothing is
    // left to blend.
    if (blend.frame == blend.oldFrame) blend.oldShare = 0;
    return blend;
}

frameBlend_t Mesh_EntityFrames(size_t frameCount) {
    const refEntity_t& entity = *backEnd.entity;
    return Mesh_BlendFrames(entity.frameNum, entity.oldFrameNum, entity.lerpBack, frameCount);
}

int Mesh_AddToBatch(const modelSurface_t& surface) {
    const auto vertexes = static_cast<int>(surface.texCoords.size());
    const auto indexes = static_cast<int>(surface.indexes.size());
    RB_CheckOverflow(vertexes, indexes);

    // Read only after the overflow check, so that any change it makes to the counters is seen.
    const int first = tess.usedVertexes;
    std::ranges::transform(surface.indexes, &tess.indexes[tess.usedIndexes],
                           [first](uint32_t index) { return index + first; });
    std::ranges::copy(surface.texCoords, &tess.texCoords[TEXCOORDS_SURFACE][first]);
    tess.usedIndexes += indexes;
    tess.usedVertexes += vertexes;
    return first;
}
