/*
 * Writes a model as an IQM file, with vertexes in the bind pose and joint poses packed into 16-bit
 * values. Records are appended to a growing buffer while their counts and offsets are noted in a
 * header kept apart. Names gather in a text block of their own, which can be written only after
 * the last name is added. The finished header is then stored over the room left for it at the
 * front.
 */
#include <array>
#include <bit>

#include "base/scalar.h"
#include "model_writer/baking.h"

namespace {

using channels_t = std::array<float, IQM_CHANNELS>;

struct iqmFile_t {
    // Room for the header is there from the start, so the buffer's size is the file offset of
    // whatever comes next.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(iqmFileHeader_t));
    iqmFileHeader_t header = {.magic = "NEMRAJOINTMODEL", .version = IQM_VERSION};
    // The leading zero byte makes offset 0 an empty name.
    std::string text = {'\0'};

    uint32_t AddName(const std::string& name) {
        text += name + '\0';
        // The name's start is found by going back over it and its terminator. After "head" the
        // first text is 6 long, and 6 - 4 - 1 = 1.
        return static_cast<uint32_t>(text.size() - name.size() - 1);
    }

    iqmRange_t Append(const auto& records) {
        // Padding lets each block start on a multiple of 4: at 62 bytes, two are added. The offset
        // is taken after that but before the records go in.
        bytes.resize(Math_RoundUp(bytes.size(), sizeof(uint32_t)));
        const iqmRange_t range = {static_cast<uint32_t>(Bake_Count(records)),
                                  static_cast<uint32_t>(records.empty() ? 0 : Bake_Offset(bytes))};
        Bytes_Append(bytes, Bytes_OfArray(records));
        return range;
    }
};

iqmTransform_t ToTransform(const jointPose_t& pose) {
    // A rotation as a quaternion holds half the angle: 90 degrees about z gives (0, 0, 0.707,
    // 0.707). The axis must have unit length.
    const float halfAngle = Math_DegreesToRadians(pose.degrees) / 2;
    const vector3_t axis = pose.axis * Math_Sin(halfAngle);
    return {pose.translation, {axis.x, axis.y, axis.z, Math_Cos(halfAngle)}, pose.scale};
}

// One value of each vertex's four weights; 0 for those that it lacks.
template <class T>
std::array<T, IQM_JOINTS_PER_VERTEX> BlendValues(const vertexDesc_t& vertex, auto jointWeight_t::*field) {
    std::array<T, IQM_JOINTS_PER_VERTEX> values = {};
    // `at` throws on more weights than the format has room for. Joint numbers go into a byte, so
    // they must stay below 256.
    for (size_t i = 0; i < vertex.weights.size(); ++i) values.at(i) = static_cast<T>(vertex.weights[i].*field);
    return values;
}

void AppendVertexArrays(iqmFile_t& file, std::span<const vertexDesc_t> vertexes) {
    std::vector<iqmVertexArray_t> arrays;
    const auto append = [&](iqmArrayKind_t kind, iqmFormat_t format, uint32_t components, auto valueOf) {
        // The arrays follow each other without padding. Each takes a multiple of 4 bytes per
        // vertex, so the alignment of the first carries over to the rest.
        arrays.push_back({kind, 0, format, components, static_cast<uint32_t>(file.bytes.size())});
        for (const vertexDesc_t& vertex : vertexes) Bytes_AppendRecord(file.bytes, valueOf(vertex));
    };
    append(IQM_POSITION, IQM_FLOAT, 3, [](const vertexDesc_t& vertex) { return vertex.position; });
    append(IQM_TEXCOORD, IQM_FLOAT, 2, [](const vertexDesc_t& vertex) { return vertex.texCoord; });
    append(IQM_NORMAL, IQM_FLOAT, 3, [](const vertexDesc_t& vertex) { return vertex.normal; });
    append(IQM_BLENDINDEXES, IQM_UBYTE, IQM_JOINTS_PER_VERTEX,
           [](const vertexDesc_t& vertex) { return BlendValues<uint8_t>(vertex, &jointWeight_t::joint); });
    append(IQM_BLENDWEIGHTS, IQM_FLOAT, IQM_JOINTS_PER_VERTEX,
           [](const vertexDesc_t& vertex) { return BlendValues<float>(vertex, &jointWeight_t::weight); });

    file.header.vertexCount = Bake_Count(vertexes);
    file.header.vertexArrayCount = Bake_Count(arrays);
    file.header.vertexArraysOffset = file.Append(arrays).offset;
}

void AppendMeshes(iqmFile_t& file, const modelDesc_t& model) {
    std::vector<iqmMesh_t> meshes;
    std::vector<vertexDesc_t> vertexes;
    std::vector<uint32_t> indexes;
    for (const meshDesc_t& mesh : model.meshes) {
        const auto count = [](const auto& elements) { return static_cast<uint32_t>(elements.size()); };
        meshes.push_back({file.AddName(mesh.name), file.AddName(mesh.shader), count(vertexes), count(mesh.vertexes),
                          count(indexes) / 3, count(mesh.indexes) / 3});
        // All meshes share one vertex list, so indexes are moved up by the vertexes already in it:
        // after a mesh of 24, index 0 becomes 24. The mesh's own vertexes may be added only
        // afterwards.
        for (const uint32_t index : mesh.indexes) indexes.push_back(index + Bake_Count(vertexes));
        vertexes.insert(vertexes.end(), mesh.vertexes.begin(), mesh.vertexes.end());
    }
    AppendVertexArrays(file, vertexes);
    file.header.meshes = file.Append(meshes);
    // Append counts single indexes here, but the header wants triangles, so only its offset is
    // used.
    file.header.triangles = {static_cast<uint32_t>(indexes.size() / 3), file.Append(indexes).offset};
}

// Each channel that changes is spread over all that 16 bits hold.
iqmPoseRecord_t FitPose(const modelDesc_t& model, size_t joint) {
    iqmPoseRecord_t pose = {.parent = model.joints[joint].parent};
    for (int i = 0; i < IQM_CHANNELS; ++i) {
        std::vector<float> values;
        for (const auto& frame : model.frames)
            values.push_back(std::bit_cast<channels_t>(ToTransform(frame[joint]))[i]);
        // There must be at least one frame, as minmax needs a value; ModelWriter_IQM calls
        // AppendFrames only then.
        const auto [least, most] = std::ranges::minmax(values);
        pose.offsets[i] = least;
        // A channel that runs from 0 to 131.07 gets steps of 0.002. One that never changes gets a
        // scale of 0 and no mask bit; its offset alone tells its value, and it takes no room in
        // the frames.
        pose.scales[i] = (most - least) / UINT16_MAX;
        if (pose.scales[i] > 0) pose.mask |= 1 << i;
    }
    return pose;
}

void AppendFrames(iqmFile_t& file, const modelDesc_t& model) {
    std::vector<iqmPoseRecord_t> poses;
    for (size_t joint = 0; joint < model.joints.size(); ++joint) poses.push_back(FitPose(model, joint));

    std::vector<uint16_t> values;
    for (const auto& frame : model.frames) {
        for (size_t joint = 0; joint < poses.size(); ++joint) {
            const iqmPoseRecord_t& pose = poses[joint];
            const auto channels = std::bit_cast<channels_t>(ToTransform(frame[joint]));
            for (int i = 0; i < IQM_CHANNELS; ++i) {
                // The mask also keeps a scale of 0 from being divided by. With an offset of 0 and
                // steps of 0.002, a value of 1 is stored as 500.
                if (pose.mask >> i & 1) values.push_back(std::lround((channels[i] - pose.offsets[i]) / pose.scales[i]));
            }
        }
    }

    std::vector<iqmBoundsRecord_t> bounds;
    for (const bakedFrame_t& frame : Bake_Frames(model)) bounds.push_back({frame.extent.bounds});

    file.header.poses = file.Append(poses);
    file.header.frameCount = Bake_Count(model.frames);
    // Each frame stores the same masked channels, so the division leaves no remainder.
    file.header.frameChannelCount = Bake_Count(values) / Bake_Count(model.frames);
    file.header.framesOffset = file.Append(values).offset;
    file.header.boundsOffset = file.Append(bounds).offset;
}

}  // namespace

std::vector<uint8_t> ModelWriter_IQM(const modelDesc_t& model) {
    iqmFile_t file;
    AppendMeshes(file, model);

    std::vector<iqmJointRecord_t> joints;
    for (const jointDesc_t& joint : model.joints)
        joints.push_back({file.AddName(joint.name), joint.parent, ToTransform(joint.bind)});
    file.header.joints = file.Append(joints);
    if (!model.frames.empty()) AppendFrames(file, model);

    // Mesh and joint names have all been added by now; a later one would be missing from the file.
    file.header.text = file.Append(file.text);
    file.header.fileSize = Bake_Offset(file.bytes);
    Bytes_Store(file.bytes.data(), file.header);
    return file.bytes;
}
