#include "renderer/models/mdr.h"

#include "base/text.h"
#include "renderer/imports.h"
#include "renderer/models/surfaces.h"

namespace {

struct surfaceSource_t : meshSource_t {
    std::vector<mdrVertex_t> vertexes;
    std::vector<mdrWeight_t> weights;
};

// The loaded copy lays every record out in turn, within the size that the header declares; a count of records that
// would not fit there is refused before any of them is read, so that a small file cannot claim a huge model.
class CopyRoom {
public:
    explicit CopyRoom(int64_t bytes) : left_{bytes} {}

    // False, for good, once they do not fit.
    bool Take(int64_t count, int64_t recordSize) {
        if (left_ < 0 || count < 0 || count > left_ / recordSize) {
            left_ = -1;
            return false;
        }
        left_ -= count * recordSize;
        return true;
    }

private:
    int64_t left_;
};

struct modelSource_t {
    mdrFileHeader_t header;
    CopyRoom room{0};
    std::vector<modelFrame_t> frames;
    std::vector<boneMatrix_t> bones;
    std::vector<std::vector<surfaceSource_t>> lods;
    RecordView<mdrTag_t> tags;

    bool HasBone(uint32_t bone) const { return std::cmp_less(bone, header.boneCount); }
};

bool Refuse(const char* path, const char* flaw) {
    ri.Printf(PRINTLEVEL_WARNING, "R_LoadMDR: %s has %s\n", path, flaw);
    return false;
}

bool CheckHeader(const char* path, const mdrFileHeader_t& header, size_t fileSize) {
    const bool isWhole = fileSize >= sizeof header;
    if (isWhole && header.version != MDR_VERSION)
        return Refuse(path, Str_FormatTemp("wrong version (%i should be %i)", header.version, MDR_VERSION));
    if (!isWhole || static_cast<uint32_t>(header.endOffset) > fileSize) {
        ri.Printf(PRINTLEVEL_WARNING, "R_LoadMDR: Header of %s is broken. Wrong filesize declared!\n", path);
        return false;
    }
    return header.frameCount >= 1 || Refuse(path, "no frames");
}

// The room that the declared size leaves behind the header and the frames, or none when they do not fit in it.
CopyRoom RoomAfterFrames(const mdrFileHeader_t& header) {
    constexpr int64_t NONE = -1;
    if (header.boneCount < 0) return CopyRoom{NONE};

    const bool compressed = header.framesOffset < 0;
    const int64_t frameSize = compressed ? sizeof(modelFrame_t) : sizeof(namedModelFrame_t);
    const int64_t boneSize = compressed ? sizeof(mdrCompressedBone_t) : sizeof(mdrBone_t);
    CopyRoom room{int64_t{header.endOffset} - int64_t{sizeof header}};
    room.Take(header.frameCount, frameSize + header.boneCount * boneSize);
    return room;
}

boneMatrix_t ToMatrix(const mdrBone_t& bone) {
    const auto column = [&bone](int i) { return lanes_t{bone.rows[0][i], bone.rows[1][i], bone.rows[2][i], 0}; };
    return {column(0), column(1), column(2), column(3)};
}

boneMatrix_t ToMatrix(const mdrCompressedBone_t& bone) {
    const auto decode = [](const uint16_t(&values)[3], float steps) {
        const auto signedValue = [&values](int i) { return static_cast<float>(values[i] - MDR_COMPRESSED_ZERO); };
        return vector3_t{signedValue(0), signedValue(1), signedValue(2)} * (1 / steps);
    };
    axis_t rows;
    for (int i = 0; i < 3; ++i) rows[i] = decode(bone.rows[i], MDR_ROTATION_STEPS);
    return Bone_FromRows(rows, decode(bone.translation, MDR_TRANSLATION_STEPS));
}

template <class Frame, class Bone>
void ReadFrames(ModelReader& file, int64_t start, modelSource_t& source) {
    for (int i = 0; i < source.header.frameCount && !file.Failed(); ++i) {
        source.frames.push_back(file.Take<modelFrame_t>(start, 1)[0]);
        const RecordView<Bone> bones = file.Take<Bone>(start + sizeof(Frame), source.header.boneCount);
        for (const Bone bone : bones) source.bones.push_back(ToMatrix(bone));
        start += sizeof(Frame) + bones.Bytes().size();
    }
}

void ReadVertexes(ModelReader& file, int64_t start, int count, modelSource_t& source, surfaceSource_t& surface) {
    if (!source.room.Take(count, sizeof(mdrVertexRecord_t))) file.Fail();
    for (int i = 0; i < count && !file.Failed(); ++i) {
        const mdrVertexRecord_t vertex = file.Take<mdrVertexRecord_t>(start, 1)[0];
        if (!source.room.Take(vertex.weightCount, sizeof(mdrWeight_t))) file.Fail();
        const RecordView<mdrWeight_t> weights = file.Take<mdrWeight_t>(start + sizeof vertex, vertex.weightCount);
        for (const mdrWeight_t weight : weights) {
            if (!source.HasBone(weight.bone)) file.Fail();
            surface.weights.push_back(weight);
        }
        surface.vertexes.push_back({vertex.normal, static_cast<uint32_t>(weights.size())});
        surface.texCoords.push_back(vertex.texCoord);
        start += sizeof vertex + weights.Bytes().size();
    }
}

// False after a warning of its own.
bool ReadLod(const char* path, ModelReader& file, int64_t start, int surfaceCount, modelSource_t& source) {
    if (!source.room.Take(surfaceCount, sizeof(mdrSurfaceRecord_t))) file.Fail();
    source.lods.push_back({});
    for (int i = 0; i < surfaceCount && !file.Failed(); ++i) {
        const mdrSurfaceRecord_t record = file.Take<mdrSurfaceRecord_t>(start, 1)[0];
        surfaceSource_t surface = {{.name = Mesh_Name(record.name), .shaderNames = {Mesh_Name(record.shaderName)}}};
        if (!Mesh_FitsBatch("R_LoadMDR", path, surface.name, record.vertexCount, record.triangleCount)) return false;

        ReadVertexes(file, start + record.vertexesOffset, record.vertexCount, source, surface);
        if (!source.room.Take(record.triangleCount, 3 * sizeof(uint32_t))) file.Fail();
        surface.indexes =
            Mesh_TakeTriangles(file, start + record.trianglesOffset, record.triangleCount, 0, record.vertexCount);
        source.lods.back().push_back(std::move(surface));
        start += record.endOffset;
    }
    return true;
}

bool ReadModel(const char* path, std::span<const uint8_t> bytes, modelSource_t& source) {
    const mdrFileHeader_t& header = source.header = ByteReader{bytes}.Read<mdrFileHeader_t>();
    if (!CheckHeader(path, header, bytes.size())) return false;

    // Nothing is read beyond the declared end, and a count is weighed against the room before its records are.
    ModelReader file{bytes.first(static_cast<uint32_t>(header.endOffset))};
    source.room = RoomAfterFrames(header);
    if (!source.room.Take(header.lodCount, sizeof(mdrLodRecord_t)) ||
        !source.room.Take(header.tagCount, sizeof(mdrTag_t)))
        file.Fail();

    if (header.framesOffset < 0)
        ReadFrames<modelFrame_t, mdrCompressedBone_t>(file, -int64_t{header.framesOffset}, source);
    else
        ReadFrames<namedModelFrame_t, mdrBone_t>(file, header.framesOffset, source);

    int64_t start = header.lodsOffset;
    for (int i = 0; i < header.lodCount && !file.Failed(); ++i) {
        const mdrLodRecord_t lod = file.Take<mdrLodRecord_t>(start, 1)[0];
        if (!ReadLod(path, file, start + lod.surfacesOffset, lod.surfaceCount, source)) return false;
        start += lod.endOffset;
    }

    source.tags = file.Take<mdrTag_t>(header.tagsOffset, header.tagCount);
    for (const mdrTag_t tag : source.tags) {
        if (!source.HasBone(tag.bone)) file.Fail();
    }
    return !file.Failed() || Refuse(path, "broken structure.");
}

const mdrModel_t& Store(const modelSource_t& source) {
    mdrModel_t& model = R_HunkNew<mdrModel_t>();
    std::vector<std::span<const mdrSurface_t>> lods;
    for (const std::vector<surfaceSource_t>& lod : source.lods) {
        const std::span surfaces = R_HunkArray<mdrSurface_t>(lod.size());
        for (size_t i = 0; i < surfaces.size(); ++i) {
            Mesh_Store(surfaces[i], SK_MDR, lod[i]);
            surfaces[i].model = &model;
            surfaces[i].vertexes = R_HunkCopy(lod[i].vertexes);
            surfaces[i].weights = R_HunkCopy(lod[i].weights);
        }
        lods.emplace_back(surfaces);
    }
    return model = {R_HunkCopy(source.frames), R_HunkCopy(source.bones),
                    R_HunkArray<boneMatrix_t>(source.header.boneCount), R_HunkCopy(source.tags), R_HunkCopy(lods)};
}

// What the file would measure with its frames uncompressed.
int ExpandedSize(const modelSource_t& source) {
    const size_t growth = source.frames.size() * (sizeof(namedModelFrame_t) - sizeof(modelFrame_t)) +
                          source.bones.size() * (sizeof(mdrBone_t) - sizeof(mdrCompressedBone_t));
    return static_cast<int>(source.header.endOffset + (source.header.framesOffset < 0 ? growth : 0));
}

std::span<const boneMatrix_t> BlendBones(const mdrModel_t& model) {
    const frameBlend_t blend = Mesh_EntityFrames(model.frames.size());
    const std::span now = model.BonesOf(blend.frame);
    if (blend.oldShare == 0) return now;

    const std::span old = model.BonesOf(blend.oldFrame);
    for (size_t i = 0; i < now.size(); ++i)
        model.blendedBones[i] = now[i] * (1 - blend.oldShare) + old[i] * blend.oldShare;
    return model.blendedBones;
}

}  // namespace

bool R_RegisterMDR(const char* path, modelRecord_t& model) {
    const FileBuffer file = ri.FS_ReadFile(path);
    if (file.Bytes().size() < MDR_IDENT.size()) return false;

    modelSource_t source;
    if (!Bytes_AsText(file.Bytes()).starts_with(MDR_IDENT) || !ReadModel(path, file.Bytes(), source)) {
        ri.Printf(PRINTLEVEL_WARNING, "R_RegisterMDR: couldn't load %s\n", path);
        return false;
    }

    model.mdr = &Store(source);
    model.kind = MODEL_MDR;
    model.lodCount = static_cast<int>(source.lods.size());
    model.dataSize = ExpandedSize(source);
    return true;
}

std::optional<tagOrientation_t> R_MDRTagForFrame(const mdrModel_t& model, int frame, std::string_view name) {
    for (const mdrTag_t& tag : model.tags) {
        if (Str_FromField(tag.name) == name)
            return Bone_ToTag(model.BonesOf(Mesh_ClampFrame(frame, model.frames.size()))[tag.bone]);
    }
    return std::nullopt;
}

void RB_TessellateMDR(const surface_t& drawn) {
    const auto& surface = static_cast<const mdrSurface_t&>(drawn);
    int place = Mesh_AddToBatch(surface);
    const std::span<const boneMatrix_t> bones = BlendBones(*surface.model);

    const mdrWeight_t* weight = surface.weights.data();
    for (const mdrVertex_t& vertex : surface.vertexes) {
        lanes_t position = {};
        lanes_t normal = {};
        for (const mdrWeight_t* end = weight + vertex.weightCount; weight != end; ++weight) {
            position += bones[weight->bone].Transform(weight->offset) * weight->weight;
            normal += bones[weight->bone].Rotate(vertex.normal) * weight->weight;
        }
        Lanes_Store(tess.positions[place], position);
        Lanes_Store(tess.normals[place++], normal);
    }
}
