#include "renderer/models/iqm.h"

#include <bit>
#include <map>

#include "base/geometry.h"
#include "base/text.h"
#include "renderer/imports.h"

namespace {

constexpr size_t IQM_LARGEST_FILE = 16 << 20;
constexpr uint32_t ALL_CHANNELS = (1 << IQM_CHANNELS) - 1;

struct arrayRule_t {
    uint32_t components;
    iqmFormat_t format, otherFormat;
};

// By kind.
constexpr arrayRule_t ARRAY_RULES[IQM_ARRAY_KINDS] = {
    {3, IQM_FLOAT, IQM_FLOAT}, {2, IQM_FLOAT, IQM_FLOAT}, {3, IQM_FLOAT, IQM_FLOAT}, {4, IQM_FLOAT, IQM_FLOAT},
    {4, IQM_UBYTE, IQM_INT},   {4, IQM_UBYTE, IQM_FLOAT}, {4, IQM_UBYTE, IQM_UBYTE},
};

struct surfaceSource_t : meshSource_t {
    std::vector<iqmVertex_t> vertexes;
    std::vector<iqmInfluence_t> influences;
};

struct modelSource_t {
    const char* path;
    ModelReader file;
    iqmFileHeader_t header;
    std::string_view text;
    std::array<std::optional<iqmVertexArray_t>, IQM_ARRAY_KINDS> arrays;

    std::vector<surfaceSource_t> surfaces;
    std::vector<iqmJoint_t> joints;
    RecordView<iqmPoseRecord_t> poses;
    RecordView<uint16_t> frameValues;
    std::vector<bounds_t> bounds;
};

bool Refuse(const modelSource_t& source, const char* flaw) {
    ri.Printf(PRINTLEVEL_WARNING, "R_LoadIQM: %s %s\n", source.path, flaw);
    return false;
}

bool CheckHeader(const modelSource_t& source) {
    const iqmFileHeader_t& header = source.header;
    if (header.version != IQM_VERSION) {
        return Refuse(source, Str_FormatTemp("is a unsupported IQM version (%u), only version %u is supported.",
                                             header.version, IQM_VERSION));
    }
    if (header.joints.count > IQM_MAX_JOINTS)
        return Refuse(source, Str_FormatTemp("has more than %d joints (%u).", IQM_MAX_JOINTS, header.joints.count));
    if (header.poses.count != 0 && header.poses.count != header.joints.count) {
        return Refuse(source, Str_FormatTemp("has %u poses and %u joints, must have the same number or 0 poses",
                                             header.poses.count, header.joints.count));
    }
    return header.frameCount <= INT32_MAX;
}

// The offset of what a file does not have is not looked at.
template <class T>
RecordView<T> TakeRange(ModelReader& file, int64_t offset, int64_t count) {
    if (count != 0 && offset == 0) file.Fail();
    return file.Take<T>(count == 0 ? 0 : offset, count);
}

std::string TakeName(modelSource_t& source, uint32_t offset) {
    if (offset < source.text.size()) return std::string{Str_FromField(source.text.substr(offset, MODEL_NAME_SIZE - 1))};
    source.file.Fail();
    return {};
}

// 0 for a format that is not read.
size_t ComponentSize(iqmFormat_t format) {
    if (format == IQM_BYTE || format == IQM_UBYTE) return sizeof(uint8_t);
    return format == IQM_INT || format == IQM_UINT || format == IQM_FLOAT ? sizeof(uint32_t) : 0;
}

bool ReadVertexArrays(modelSource_t& source) {
    const iqmFileHeader_t& header = source.header;
    ModelReader& file = source.file;
    for (const auto array : TakeRange<iqmVertexArray_t>(file, header.vertexArraysOffset, header.vertexArrayCount)) {
        if (array.components < 1 || array.components > 4 || ComponentSize(array.format) == 0) return false;
        file.BytesAt(array.offset, header.vertexCount, array.components * ComponentSize(array.format));
        if (array.kind >= IQM_ARRAY_KINDS) continue;

        const arrayRule_t& rule = ARRAY_RULES[array.kind];
        if (array.components != rule.components || (array.format != rule.format && array.format != rule.otherFormat))
            return false;
        source.arrays[array.kind] = array;
    }
    if (file.Failed()) return false;

    const auto& arrays = source.arrays;
    if (!arrays[IQM_POSITION] || !arrays[IQM_NORMAL] || !arrays[IQM_TEXCOORD])
        return Refuse(source, "is missing IQM_POSITION, IQM_NORMAL, and/or IQM_TEXCOORD array.");
    if (header.joints.count != 0 && (!arrays[IQM_BLENDINDEXES] || !arrays[IQM_BLENDWEIGHTS]))
        return Refuse(source, "is missing IQM_BLENDINDEXES and/or IQM_BLENDWEIGHTS array.");
    return true;
}

// Zero when the file lacks the array.
template <class T>
T TakeElement(modelSource_t& source, iqmArrayKind_t kind, int64_t index) {
    const std::optional<iqmVertexArray_t>& array = source.arrays[kind];
    return array ? source.file.Take<T>(array->offset + index * int64_t{sizeof(T)}, 1)[0] : T{};
}

// The joints behind the first weight of 0 do not count, whatever they are.
iqmInfluence_t TakeInfluence(modelSource_t& source, int64_t vertex) {
    iqmInfluence_t influence = {};
    if (source.joints.empty()) return influence;

    for (int& i = influence.count; i < IQM_JOINTS_PER_VERTEX; ++i) {
        const int64_t index = vertex * IQM_JOINTS_PER_VERTEX + i;
        const float weight = source.arrays[IQM_BLENDWEIGHTS]->format == IQM_FLOAT
                                 ? TakeElement<float>(source, IQM_BLENDWEIGHTS, index)
                                 : TakeElement<uint8_t>(source, IQM_BLENDWEIGHTS, index) * (1.0f / UINT8_MAX);
        if (!(weight > 0)) break;

        const uint32_t joint = source.arrays[IQM_BLENDINDEXES]->format == IQM_INT
                                   ? TakeElement<uint32_t>(source, IQM_BLENDINDEXES, index)
                                   : TakeElement<uint8_t>(source, IQM_BLENDINDEXES, index);
        if (joint >= source.joints.size()) source.file.Fail();
        influence.joints[i] = static_cast<uint8_t>(joint);
        influence.weights[i] = weight;
    }
    return influence;
}

void ReadVertexes(modelSource_t& source, const iqmMesh_t& mesh, surfaceSource_t& surface) {
    std::map<iqmInfluence_t, uint32_t> known;
    for (int64_t vertex = mesh.firstVertex; vertex < int64_t{mesh.firstVertex} + mesh.vertexCount; ++vertex) {
        const auto [entry, isNew] = known.try_emplace(TakeInfluence(source, vertex), surface.influences.size());
        if (isNew) surface.influences.push_back(entry->first);

        surface.vertexes.push_back({TakeElement<vector3_t>(source, IQM_POSITION, vertex),
                                    TakeElement<vector3_t>(source, IQM_NORMAL, vertex),
                                    TakeElement<rgba_t>(source, IQM_COLOR, vertex), entry->second});
        surface.texCoords.push_back(TakeElement<texCoord_t>(source, IQM_TEXCOORD, vertex));
    }
}

bool LiesWithin(int64_t first, int64_t count, int64_t total) {
    return first >= 0 && count >= 0 && first < total && first + count <= total;
}

bool ReadMeshes(modelSource_t& source) {
    constexpr int64_t TRIANGLE_SIZE = 3 * sizeof(uint32_t);
    const iqmFileHeader_t& header = source.header;
    if (!ReadVertexArrays(source) || header.triangles.offset == 0) return false;
    source.file.BytesAt(header.triangles.offset, header.triangles.count, TRIANGLE_SIZE);

    for (const auto mesh : TakeRange<iqmMesh_t>(source.file, header.meshes.offset, header.meshes.count)) {
        surfaceSource_t surface = {
            {.name = TakeName(source, mesh.name), .shaderNames = {TakeName(source, mesh.material)}}};
        if (!Mesh_FitsBatch("R_LoadIQM", source.path, surface.name, mesh.vertexCount, mesh.triangleCount) ||
            !LiesWithin(mesh.firstVertex, mesh.vertexCount, header.vertexCount) ||
            !LiesWithin(mesh.firstTriangle, mesh.triangleCount, header.triangles.count) || source.file.Failed())
            return false;

        ReadVertexes(source, mesh, surface);
        surface.indexes = Mesh_TakeTriangles(source.file, header.triangles.offset + mesh.firstTriangle * TRIANGLE_SIZE,
                                             mesh.triangleCount, mesh.firstVertex, mesh.vertexCount);
        source.surfaces.push_back(std::move(surface));
    }
    return true;
}

bool ReadJoints(modelSource_t& source) {
    for (const auto record :
         TakeRange<iqmJointRecord_t>(source.file, source.header.joints.offset, source.header.joints.count)) {
        if (record.parent < IQM_NO_PARENT || record.parent >= std::ssize(source.joints)) return false;

        iqmJoint_t joint = {.parent = record.parent, .bind = R_IQMBindMatrix(record.bind)};
        if (joint.parent != IQM_NO_PARENT) joint.bind = source.joints[joint.parent].bind * joint.bind;
        joint.inverseBind = Bone_Inverse(joint.bind);
        Y_strncpyz(joint.name, TakeName(source, record.name));
        source.joints.push_back(joint);
    }
    return true;
}

void ReadFrames(modelSource_t& source) {
    const iqmFileHeader_t& header = source.header;
    const auto poses = TakeRange<iqmPoseRecord_t>(source.file, header.poses.offset, header.poses.count);
    if (header.frameCount == 0) return;

    int64_t valuesPerFrame = 0;
    for (const iqmPoseRecord_t pose : poses) valuesPerFrame += std::popcount(pose.mask & ALL_CHANNELS);
    source.poses = poses;
    source.frameValues = TakeRange<uint16_t>(source.file, header.framesOffset, valuesPerFrame * header.frameCount);

    const int64_t boundsCount = header.boundsOffset != 0 ? header.frameCount : 0;
    for (const auto record : TakeRange<iqmBoundsRecord_t>(source.file, header.boundsOffset, boundsCount))
        source.bounds.push_back(record.bounds);
}

bounds_t MeasureSurfaces(std::span<const surfaceSource_t> surfaces) {
    bounds_t bounds = Bounds_Clear();
    for (const surfaceSource_t& surface : surfaces) {
        for (const iqmVertex_t& vertex : surface.vertexes) Bounds_AddPoint(vertex.position, bounds);
    }
    return bounds;
}

bool ReadModel(modelSource_t& source) {
    const iqmFileHeader_t& header = source.header;
    if (!CheckHeader(source)) return false;

    source.text = Bytes_AsText(TakeRange<char>(source.file, header.text.offset, header.text.count).Bytes());
    if (!ReadJoints(source) || (header.meshes.count != 0 && !ReadMeshes(source))) return false;
    ReadFrames(source);
    if (header.frameCount == 0 && !source.surfaces.empty()) source.bounds = {MeasureSurfaces(source.surfaces)};
    return !source.file.Failed();
}

const iqmModelData_t& Store(const modelSource_t& source) {
    iqmModelData_t& model = R_HunkNew<iqmModelData_t>();
    const std::span surfaces = R_HunkArray<iqmSurface_t>(source.surfaces.size());
    for (size_t i = 0; i < surfaces.size(); ++i) {
        Mesh_Store(surfaces[i], SK_IQM, source.surfaces[i]);
        surfaces[i].model = &model;
        surfaces[i].vertexes = R_HunkCopy(source.surfaces[i].vertexes);
        surfaces[i].influences = R_HunkCopy(source.surfaces[i].influences);
    }
    return model = {surfaces,
                    R_HunkCopy(source.joints),
                    static_cast<int>(source.header.frameCount),
                    R_HunkCopy(source.poses),
                    R_HunkCopy(source.frameValues),
                    R_HunkCopy(source.bounds)};
}

bool R_LoadIQM(const char* path, std::span<const uint8_t> bytes, modelRecord_t& model) {
    const auto header = ByteReader{bytes}.Read<iqmFileHeader_t>();
    if (!std::string_view{header.magic, sizeof header.magic}.ends_with(IQM_MAGIC_END)) return false;
    if (header.fileSize > std::min(bytes.size(), IQM_LARGEST_FILE)) return false;

    modelSource_t source = {path, ModelReader{bytes.first(header.fileSize)}, header};
    if (!ReadModel(source)) return false;

    model.iqm = &Store(source);
    model.kind = MODEL_IQM;
    model.dataSize = static_cast<int>(header.fileSize);
    return true;
}

}  // namespace

bool R_RegisterIQM(const char* path, modelRecord_t& model) {
    const FileBuffer file = ri.FS_ReadFile(path);
    if (!file) return false;
    if (R_LoadIQM(path, file.Bytes(), model)) return true;

    ri.Printf(PRINTLEVEL_WARNING, "R_RegisterIQM: couldn't load %s\n", path);
    return false;
}
