#include "renderer/models/md3.h"

#include <cmath>

#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/models/bone_matrix.h"
#include "renderer/models/surfaces.h"
#include "renderer/shaders/waves.h"

namespace {

constexpr uint32_t LARGEST_COUNT = 0x100000;

struct surfaceSource_t : meshSource_t {
    RecordView<md3Vertex_t> vertexes;
};

struct modelSource_t {
    RecordView<namedModelFrame_t> frames;
    RecordView<modelTag_t> tags;
    std::vector<surfaceSource_t> surfaces;
};

bool Refuse(const char* path, const char* flaw) {
    ri.Printf(PRINTLEVEL_WARNING, "R_LoadMD3: %s has %s\n", path, flaw);
    return false;
}

bool CheckHeader(const char* path, const md3FileHeader_t& header, size_t fileSize) {
    const bool isWhole = fileSize >= sizeof header;
    if (!isWhole || !std::string_view{header.magic, sizeof header.magic}.ends_with(MD3_MAGIC_END)) {
        ri.Printf(PRINTLEVEL_WARNING, "R_RegisterMD3: %s for %s\n", isWhole ? "unknown fileid" : "truncated header",
                  path);
        return false;
    }
    if (header.version != MD3_VERSION)
        return Refuse(path, Str_FormatTemp("wrong version (%i should be %i)", header.version, MD3_VERSION));
    if (static_cast<uint32_t>(header.endOffset) > fileSize) return Refuse(path, "corrupted header");
    if (header.frameCount < 1) return Refuse(path, "no frames");

    const auto counts = static_cast<uint32_t>(header.frameCount | header.tagCount | header.skinCount);
    return counts <= LARGEST_COUNT || Refuse(path, "corrupted header");
}

// Modelling tools number the pieces of a surface "name_1", "name_2"; skins know them all by the one name.
std::string WithoutPieceNumber(std::string name) {
    if (name.size() > 2 && name[name.size() - 2] == '_') name.resize(name.size() - 2);
    return name;
}

surfaceSource_t ReadSurface(ModelReader& file, int64_t start, const md3SurfaceRecord_t& record, int64_t frameCount) {
    surfaceSource_t surface;
    surface.name = WithoutPieceNumber(Mesh_Name(record.name));
    surface.indexes =
        Mesh_TakeTriangles(file, start + record.trianglesOffset, record.triangleCount, 0, record.vertexCount);
    surface.texCoords = file.Take<texCoord_t>(start + record.texCoordsOffset, record.vertexCount).ToVector();
    surface.vertexes = file.Take<md3Vertex_t>(start + record.vertexesOffset, record.vertexCount * frameCount);
    for (const md3ShaderRef_t shader : file.Take<md3ShaderRef_t>(start + record.shadersOffset, record.shaderCount))
        surface.shaderNames.push_back(Mesh_Name(shader.name));
    return surface;
}

bool ReadModel(const char* path, std::span<const uint8_t> bytes, const md3FileHeader_t& header, modelSource_t& source) {
    ModelReader file{bytes.first(header.endOffset)};
    source.frames = file.Take<namedModelFrame_t>(header.framesOffset, header.frameCount);
    source.tags = file.Take<modelTag_t>(header.tagsOffset, int64_t{header.frameCount} * header.tagCount);
    file.ArrayAt<md3SurfaceRecord_t>(header.surfacesOffset, header.surfaceCount);
    if (file.Failed()) return Refuse(path, "corrupted header");

    int64_t start = header.surfacesOffset;
    for (int i = 0; i < header.surfaceCount; ++i) {
        const md3SurfaceRecord_t record = file.Take<md3SurfaceRecord_t>(start, 1)[0];
        if (!Mesh_FitsBatch("R_LoadMD3", path, Mesh_Name(record.name), record.vertexCount, record.triangleCount))
            return false;

        source.surfaces.push_back(ReadSurface(file, start, record, header.frameCount));
        file.BytesAt(start, record.endOffset);
        if (file.Failed()) return Refuse(path, "corrupted surface header");
        start += record.endOffset;
    }
    return true;
}

const md3Model_t& Store(const modelSource_t& source) {
    const std::span frames = R_HunkArray<modelFrame_t>(source.frames.size());
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = source.frames[i].extent;

    const std::span surfaces = R_HunkArray<md3Surface_t>(source.surfaces.size());
    for (size_t i = 0; i < surfaces.size(); ++i) {
        Mesh_Store(surfaces[i], SK_MD3, source.surfaces[i]);
        surfaces[i].vertexes = R_HunkCopy(source.surfaces[i].vertexes);
        surfaces[i].frameCount = frames.size();
    }
    return R_HunkNew<md3Model_t>() = {frames, R_HunkCopy(source.tags), surfaces};
}

// Puts the level before those that the model has.
bool R_LoadMD3(const char* path, std::span<const uint8_t> bytes, modelRecord_t& model) {
    const auto header = ByteReader{bytes}.Read<md3FileHeader_t>();
    modelSource_t source;
    if (!CheckHeader(path, header, bytes.size()) || !ReadModel(path, bytes, header, source)) return false;

    std::shift_right(model.md3Lods.begin(), model.md3Lods.end(), 1);
    model.md3Lods[0] = &Store(source);
    model.kind = MODEL_MD3;
    model.dataSize += header.endOffset;
    ++model.lodCount;
    return true;
}

std::string LevelPath(std::string path, int level) {
    const size_t dot = std::min(path.find('.'), path.size());
    return level > 0 ? path.insert(dot, Str_Format("_%d", level)) : path;
}

// The whole record is converted at once; the factor clears the lane that its normal lands in.
lanes_t PositionOf(const md3Vertex_t& vertex, float share) {
    using shortLanes_t = int16_t __attribute__((vector_size(sizeof vertex)));
    using intLanes_t = int32_t __attribute__((vector_size(sizeof(lanes_t))));
    const intLanes_t steps = __builtin_convertvector(__builtin_bit_cast(shortLanes_t, vertex), intLanes_t);
    return __builtin_convertvector(steps, lanes_t) * Lanes_From(vector3_t{1, 1, 1} * (share / MD3_STEPS_PER_UNIT));
}

// A normal is the product of what its two angles give.
struct normalFactors_t {
    std::array<lanes_t, UINT8_MAX + 1> fromZenith, aroundZenith;

    lanes_t NormalOf(const md3Vertex_t& vertex) const {
        return fromZenith[vertex.fromZenith] * aroundZenith[vertex.aroundZenith];
    }
};

normalFactors_t FactorNormals() {
    constexpr uint8_t HORIZON = 64;
    normalFactors_t factors;
    for (int angle = 0; angle <= UINT8_MAX; ++angle) {
        const vector3_t tilted = R_DirectionFromAngleBytes(angle, 0);
        const vector3_t level = R_DirectionFromAngleBytes(HORIZON, angle);
        factors.fromZenith[angle] = Lanes_From({tilted.x, tilted.x, tilted.z});
        factors.aroundZenith[angle] = Lanes_From({level.x, level.y, 1});
    }
    return factors;
}

lanes_t Normalized(lanes_t direction) {
    const lanes_t squares = direction * direction;
    const float length = std::sqrt(squares[0] + squares[1] + squares[2]);
    return length > 0 ? direction / length : direction;
}

}  // namespace

bool R_RegisterMD3(const char* path, modelRecord_t& model) {
    for (int level = MD3_LOD_LIMIT - 1; level >= 0; --level) {
        const FileBuffer file = ri.FS_ReadFile(LevelPath(path, level).c_str());
        if (file && !R_LoadMD3(path, file.Bytes(), model)) break;
    }
    if (model.lodCount == 0) ri.Printf(PRINTLEVEL_DEVELOPER, "^3R_RegisterMD3: couldn't load %s\n", path);
    return model.lodCount > 0;
}

std::optional<tagOrientation_t> R_MD3TagForFrame(const md3Model_t& model, int frame, std::string_view name) {
    const size_t count = model.tags.size() / model.frames.size();
    for (const modelTag_t& tag : model.tags.subspan(Mesh_ClampFrame(frame, model.frames.size()) * count, count)) {
        if (Str_FromField(tag.name) == name) return tag.orientation;
    }
    return std::nullopt;
}

void RB_TessMD3(const surface_t& drawn) {
    static const normalFactors_t factors = FactorNormals();
    const auto& surface = static_cast<const md3Surface_t&>(drawn);
    const size_t count = surface.texCoords.size();
    const frameBlend_t blend = Mesh_EntityFrames(surface.frameCount);
    const std::span now = surface.vertexes.subspan(blend.frame * count, count);
    const std::span old = surface.vertexes.subspan(blend.oldFrame * count, count);

    const int first = Mesh_AddToBatch(surface);
    batchVector_t* positions = &tess.positions[first];
    batchVector_t* normals = &tess.normals[first];
    if (blend.oldShare == 0) {
        for (size_t i = 0; i < count; ++i) {
            Lanes_Store(positions[i], PositionOf(now[i], 1));
            Lanes_Store(normals[i], factors.NormalOf(now[i]));
        }
        return;
    }

    const float oldShare = blend.oldShare;
    const float share = 1 - oldShare;
    for (size_t i = 0; i < count; ++i) {
        Lanes_Store(positions[i], PositionOf(now[i], share) + PositionOf(old[i], oldShare));
        Lanes_Store(normals[i], Normalized(factors.NormalOf(now[i]) * share + factors.NormalOf(old[i]) * oldShare));
    }
}
