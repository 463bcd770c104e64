/*
 * Builds an MDR file in one growing byte vector: header, frames, levels of detail, then tags. A
 * record that holds offsets gets its space first and its contents last, once the data after it has
 * been appended and the offsets are known. Bones are written twice per frame, and the vertex
 * weights, the bone count and the tags all rely on that order.
 */
#include "base/scalar.h"
#include "base/text.h"
#include "model_writer/baking.h"

namespace {

// Rounds to the nearest step and clamps before adding the bias, so a large value stops at the
// limit of a signed short. With 64 steps to the unit, 1.5 is stored as 96 above
// MDR_COMPRESSED_ZERO.
uint16_t Compress(float value, float steps) {
    return static_cast<uint16_t>(Math_ClampSignedShort(Math_FloatToInt(std::round(value * steps))) +
                                 MDR_COMPRESSED_ZERO);
}

void AppendBone(std::vector<uint8_t>& file, const tagOrientation_t& space, bool compressed) {
    mdrBone_t plain;
    mdrCompressedBone_t packed;
    for (int row = 0; row < 3; ++row) {
        // The axes become the columns of the matrix, so each row takes one component from all
        // three, then that of the origin.
        plain.rows[row] = {space.axis[0][row], space.axis[1][row], space.axis[2][row], space.origin[row]};
        packed.translation[row] = Compress(space.origin[row], MDR_TRANSLATION_STEPS);
        for (int i = 0; i < 3; ++i) packed.rows[row][i] = Compress(space.axis[i][row], MDR_ROTATION_STEPS);
    }
    Bytes_Append(file, compressed ? Bytes_OfRecord(packed) : Bytes_OfRecord(plain));
}

// A vertex has one normal for all its bones, so those that move vertexes start from the bind pose. Tags need the
// joints' own places, and get a second set.
void AppendFrame(std::vector<uint8_t>& file, const bakedFrame_t& frame, bool compressed) {
    const namedModelFrame_t named = {frame.extent};
    Bytes_Append(file, compressed ? Bytes_OfRecord(frame.extent) : Bytes_OfRecord(named));
    for (const tagOrientation_t& motion : frame.motions) AppendBone(file, motion, compressed);
    // Must follow all the motions: weights use a joint's number as it is, while tags add the joint
    // count to it.
    for (const tagOrientation_t& joint : frame.joints) AppendBone(file, joint, compressed);
}

void AppendSurface(std::vector<uint8_t>& file, const meshDesc_t& mesh) {
    // Kept as an index because appending may reallocate the vector and leave a pointer dangling.
    const size_t start = Bake_Reserve<mdrSurfaceRecord_t>(file);
    mdrSurfaceRecord_t surface = {.vertexCount = Bake_Count(mesh.vertexes),
                                  .triangleCount = Bake_Count(mesh.indexes) / 3};
    Y_strncpyz(surface.name, mesh.name);
    Y_strncpyz(surface.shaderName, mesh.shader);

    surface.vertexesOffset = Bake_Offset(file, start);
    for (const vertexDesc_t& vertex : mesh.vertexes) {
        Bytes_AppendRecord(file, mdrVertexRecord_t{vertex.normal, vertex.texCoord, Bake_Count(vertex.weights)});
        // Each weight repeats the same bind pose position, as the motions start from there.
        for (const auto [joint, weight] : vertex.weights)
            Bytes_AppendRecord(file, mdrWeight_t{static_cast<uint32_t>(joint), weight, vertex.position});
    }

    surface.trianglesOffset = Bake_Offset(file, start);
    Bytes_Append(file, Bytes_OfArray(mesh.indexes));

    surface.endOffset = Bake_Offset(file, start);
    Bytes_Store(&file[start], surface);
}

void AppendLod(std::vector<uint8_t>& file, std::span<const meshDesc_t> meshes) {
    const size_t start = Bake_Reserve<mdrLodRecord_t>(file);
    for (const meshDesc_t& mesh : meshes) AppendSurface(file, mesh);
    Bytes_Store(&file[start], mdrLodRecord_t{Bake_Count(meshes), sizeof(mdrLodRecord_t), Bake_Offset(file, start)});
}

}  // namespace

std::vector<uint8_t> ModelWriter_MDR(const modelDesc_t& model, const mdrOptions_t& options) {
    const std::vector<bakedFrame_t> frames = Bake_Frames(model);
    std::vector<uint8_t> file(sizeof(mdrFileHeader_t));
    mdrFileHeader_t header = {.version = MDR_VERSION,
                              .frameCount = Bake_Count(frames),
                              .boneCount = 2 * Bake_Count(model.joints),
                              .lodCount = 1 + Bake_Count(options.coarserLevels),
                              .tagCount = Bake_Count(model.joints)};
    MDR_IDENT.copy(header.ident, sizeof header.ident);

    // The sign alone marks the frames as compressed. The header's space is already taken, so the
    // offset is never zero.
    header.framesOffset = options.compressed ? -Bake_Offset(file) : Bake_Offset(file);
    for (const bakedFrame_t& frame : frames) AppendFrame(file, frame, options.compressed);

    header.lodsOffset = Bake_Offset(file);
    // The model's own meshes are the first level, hence the 1 added to lodCount.
    AppendLod(file, model.meshes);
    for (const std::vector<meshDesc_t>& meshes : options.coarserLevels) AppendLod(file, meshes);

    header.tagsOffset = Bake_Offset(file);
    for (size_t i = 0; i < model.joints.size(); ++i) {
        // Picks the second set of bones: with 3 joints, the tag of joint 1 uses bone 4.
        mdrTag_t tag = {.bone = static_cast<uint32_t>(model.joints.size() + i)};
        Y_strncpyz(tag.name, model.joints[i].name);
        Bytes_AppendRecord(file, tag);
    }

    header.endOffset = Bake_Offset(file);
    Bytes_Store(file.data(), header);
    return file;
}
