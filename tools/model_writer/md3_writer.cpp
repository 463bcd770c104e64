/*
 * Writes a model as an MD3 file, which knows no weights: every vertex is baked and stored anew for
 * each frame, and the joints survive only as tags. Each block's offset is noted just before the
 * block is appended. The file header and each surface record are reserved first and filled in
 * last, when their offsets are known.
 */
#include "base/scalar.h"
#include "base/text.h"
#include "model_writer/baking.h"

namespace {

int16_t ToSteps(float units) {
    // Clamping keeps a vertex that is too far out at the limit, where a plain conversion to 16
    // bits could wrap it to the other side.
    return Math_ClampSignedShort(Math_FloatToInt(std::round(units * MD3_STEPS_PER_UNIT)));
}

uint8_t ToAngleByte(float radians) {
    // A full turn has 256 steps, so a quarter is 64. A negative quarter is -64, which wraps to
    // 192, the same direction.
    return static_cast<uint8_t>(Math_FloatToInt(std::round(radians * 128 / MATH_PI)));
}

md3Vertex_t Pack(const vertexDesc_t& vertex) {
    const auto [x, y, z] = vertex.normal;
    // The first angle leads down from +z and the second around it: (0, 0, 1) packs to 0 and 0, and
    // (1, 0, 0) to 64 and 0.
    return {ToSteps(vertex.position.x), ToSteps(vertex.position.y), ToSteps(vertex.position.z),
            ToAngleByte(Math_Atan2(std::hypot(x, y), z)), ToAngleByte(Math_Atan2(y, x))};
}

void AppendSurface(std::vector<uint8_t>& file, const meshDesc_t& mesh, std::span<const bakedFrame_t> frames) {
    const size_t start = Bake_Reserve<md3SurfaceRecord_t>(file);
    md3SurfaceRecord_t surface = {.frameCount = Bake_Count(frames),
                                  .shaderCount = 1,
                                  .vertexCount = Bake_Count(mesh.vertexes),
                                  .triangleCount = Bake_Count(mesh.indexes) / 3};
    Y_strncpyz(surface.name, mesh.name);

    surface.trianglesOffset = Bake_Offset(file, start);
    // Indexes go in unchanged, since each surface has its own vertexes.
    Bytes_Append(file, Bytes_OfArray(mesh.indexes));

    surface.shadersOffset = Bake_Offset(file, start);
    md3ShaderRef_t shader = {};
    Y_strncpyz(shader.name, mesh.shader);
    Bytes_AppendRecord(file, shader);

    surface.texCoordsOffset = Bake_Offset(file, start);
    for (const vertexDesc_t& vertex : mesh.vertexes) Bytes_AppendRecord(file, vertex.texCoord);

    surface.vertexesOffset = Bake_Offset(file, start);
    for (const bakedFrame_t& frame : frames) {
        // All vertexes of one frame come before those of the next. Texture coordinates do not
        // move, so they were written once.
        for (const vertexDesc_t& vertex : mesh.vertexes) Bytes_AppendRecord(file, Pack(Bake_Vertex(vertex, frame)));
    }

    surface.endOffset = Bake_Offset(file, start);
    // `start` is an index because appending can move the buffer; an address taken earlier might no
    // longer hold.
    Bytes_Store(&file[start], surface);
}

}  // namespace

std::vector<uint8_t> ModelWriter_MD3(const modelDesc_t& model) {
    const std::vector<bakedFrame_t> frames = Bake_Frames(model);
    std::vector<uint8_t> file(sizeof(md3FileHeader_t));
    md3FileHeader_t header = {.magic = {'N', 'M', 'P', '3'},
                              .version = MD3_VERSION,
                              .frameCount = Bake_Count(frames),
                              .tagCount = Bake_Count(model.joints),
                              .surfaceCount = Bake_Count(model.meshes)};

    header.framesOffset = Bake_Offset(file);
    for (const bakedFrame_t& frame : frames) Bytes_AppendRecord(file, namedModelFrame_t{frame.extent});

    header.tagsOffset = Bake_Offset(file);
    for (const bakedFrame_t& frame : frames) {
        for (size_t i = 0; i < model.joints.size(); ++i) {
            // The joints are already in the model's space, so a tag needs no parent. A model
            // without frames gets one set of tags, from the bind pose.
            modelTag_t tag = {.orientation = frame.joints[i]};
            Y_strncpyz(tag.name, model.joints[i].name);
            Bytes_AppendRecord(file, tag);
        }
    }

    header.surfacesOffset = Bake_Offset(file);
    for (const meshDesc_t& mesh : model.meshes) AppendSurface(file, mesh, frames);

    header.endOffset = Bake_Offset(file);
    Bytes_Store(file.data(), header);
    return file;
}
