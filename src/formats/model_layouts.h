// The layouts of the three kinds of model file. An offset counts bytes from the start of the record that holds it.
#pragma once

#include <cstdint>
#include <string_view>

#include "abi/scene.h"
#include "abi/tag.h"

constexpr int MODEL_NAME_SIZE = 64;  // a name that fills its field has no terminator

// What a frame of MD3 and of MDR begins with.
struct modelFrame_t {
    bounds_t bounds;
    vector3_t localOrigin;
    float radius;
};
static_assert(sizeof(modelFrame_t) == 40);

struct namedModelFrame_t {
    modelFrame_t extent;
    char name[16];
};
static_assert(sizeof(namedModelFrame_t) == 56);

// MD3: every frame holds every vertex. Coarser levels of detail are files of their own.

constexpr std::string_view MD3_MAGIC_END = "P3";  // what comes before it is not tested
constexpr int32_t MD3_VERSION = 15;
constexpr float MD3_STEPS_PER_UNIT = 64;

struct md3FileHeader_t {
    char magic[4];
    int32_t version;
    char name[MODEL_NAME_SIZE];
    int32_t flags;
    int32_t frameCount;
    int32_t tagCount;  // in each frame
    int32_t surfaceCount;
    int32_t skinCount;
    int32_t framesOffset;
    int32_t tagsOffset;
    int32_t surfacesOffset;
    int32_t endOffset;
};
static_assert(sizeof(md3FileHeader_t) == 108);

struct modelTag_t {
    char name[MODEL_NAME_SIZE];
    tagOrientation_t orientation;
};
static_assert(sizeof(modelTag_t) == 112);

struct md3SurfaceRecord_t {
    int32_t ident;
    char name[MODEL_NAME_SIZE];
    int32_t flags;
    int32_t frameCount;  // not read: the header's holds
    int32_t shaderCount;
    int32_t vertexCount;
    int32_t triangleCount;
    int32_t trianglesOffset;
    int32_t shadersOffset;
    int32_t texCoordsOffset;
    int32_t vertexesOffset;
    int32_t endOffset;
};
static_assert(sizeof(md3SurfaceRecord_t) == 108);

struct md3ShaderRef_t {
    char name[MODEL_NAME_SIZE];
    int32_t unused;
};
static_assert(sizeof(md3ShaderRef_t) == 68);

struct md3Vertex_t {
    int16_t x, y, z;
    uint8_t fromZenith, aroundZenith;  // the normal, in 256 steps a turn
};
static_assert(sizeof(md3Vertex_t) == 8);

// MDR: every frame holds a matrix for every bone, and a vertex is a weighted sum of points that bones carry.

constexpr std::string_view MDR_IDENT = "RDM5";
constexpr int32_t MDR_VERSION = 2;

struct mdrFileHeader_t {
    char ident[4];
    int32_t version;
    char name[MODEL_NAME_SIZE];
    int32_t frameCount;
    int32_t boneCount;
    int32_t framesOffset;  // negated when the frames are compressed, and then they have no names
    int32_t lodCount;
    int32_t lodsOffset;
    int32_t tagCount;
    int32_t tagsOffset;
    int32_t endOffset;
};
static_assert(sizeof(mdrFileHeader_t) == 104);

// The translation is the fourth column.
struct mdrBone_t {
    vector4_t rows[3];
};
static_assert(sizeof(mdrBone_t) == 48);

constexpr int MDR_COMPRESSED_ZERO = 32768;
constexpr float MDR_TRANSLATION_STEPS = 64;
constexpr float MDR_ROTATION_STEPS = 32766;

struct mdrCompressedBone_t {
    uint16_t translation[3];
    uint16_t rows[3][3];
};
static_assert(sizeof(mdrCompressedBone_t) == 24);

struct mdrLodRecord_t {
    int32_t surfaceCount;
    int32_t surfacesOffset;
    int32_t endOffset;
};
static_assert(sizeof(mdrLodRecord_t) == 12);

struct mdrSurfaceRecord_t {
    int32_t ident;
    char name[MODEL_NAME_SIZE];
    char shaderName[MODEL_NAME_SIZE];
    int32_t unused[2];
    int32_t vertexCount;
    int32_t vertexesOffset;
    int32_t triangleCount;
    int32_t trianglesOffset;
    int32_t unreadBoneReferences[2];
    int32_t endOffset;
};
static_assert(sizeof(mdrSurfaceRecord_t) == 168);

// Its weights follow it.
struct mdrVertexRecord_t {
    vector3_t normal;
    texCoord_t texCoord;
    int32_t weightCount;
};
static_assert(sizeof(mdrVertexRecord_t) == 24);

struct mdrWeight_t {
    uint32_t bone;
    float weight;
    vector3_t offset;
};
static_assert(sizeof(mdrWeight_t) == 20);

struct mdrTag_t {
    uint32_t bone;
    char name[32];
};
static_assert(sizeof(mdrTag_t) == 36);

// IQM: a tree of joints that each frame poses, and vertexes bound to up to four of them. Its offsets all count from the
// start of the file, and its names are offsets into one block of text.

constexpr std::string_view IQM_MAGIC_END = {"MODEL", sizeof "MODEL"};  // what comes before it is not tested
constexpr uint32_t IQM_VERSION = 2;
constexpr int IQM_JOINTS_PER_VERTEX = 4;
constexpr int32_t IQM_NO_PARENT = -1;

// Every count and offset of the format is unsigned.
struct iqmRange_t {
    uint32_t count;
    uint32_t offset;
};

struct iqmFileHeader_t {
    char magic[16];
    uint32_t version;
    uint32_t fileSize;
    uint32_t flags;
    iqmRange_t text;
    iqmRange_t meshes;
    uint32_t vertexArrayCount;
    uint32_t vertexCount;
    uint32_t vertexArraysOffset;
    iqmRange_t triangles;
    uint32_t adjacencyOffset;
    iqmRange_t joints;
    iqmRange_t poses;
    iqmRange_t animations;
    uint32_t frameCount;
    uint32_t frameChannelCount;
    uint32_t framesOffset;
    uint32_t boundsOffset;  // 0 without them
    iqmRange_t comments;
    iqmRange_t extensions;
};
static_assert(sizeof(iqmFileHeader_t) == 124);

enum iqmArrayKind_t : uint32_t {
    IQM_POSITION,
    IQM_TEXCOORD,
    IQM_NORMAL,
    IQM_TANGENT,
    IQM_BLENDINDEXES,
    IQM_BLENDWEIGHTS,
    IQM_COLOR,
    IQM_ARRAY_KINDS,
};

enum iqmFormat_t : uint32_t { IQM_BYTE = 0, IQM_UBYTE = 1, IQM_INT = 4, IQM_UINT = 5, IQM_FLOAT = 7 };

struct iqmVertexArray_t {
    iqmArrayKind_t kind;
    uint32_t flags;
    iqmFormat_t format;
    uint32_t components;
    uint32_t offset;
};
static_assert(sizeof(iqmVertexArray_t) == 20);

struct iqmMesh_t {
    uint32_t name;
    uint32_t material;
    uint32_t firstVertex, vertexCount;
    uint32_t firstTriangle, triangleCount;
};
static_assert(sizeof(iqmMesh_t) == 24);

// A joint within its parent. It is rotated, then scaled along the parent's axes, then moved.
struct iqmTransform_t {
    vector3_t translation;
    vector4_t rotation;  // a quaternion
    vector3_t scale;
};

struct iqmJointRecord_t {
    uint32_t name;
    int32_t parent;
    iqmTransform_t bind;
};
static_assert(sizeof(iqmJointRecord_t) == 48);

// A channel is one float of a transform.
constexpr int IQM_CHANNELS = sizeof(iqmTransform_t) / sizeof(float);

// Each channel is its offset; one that the mask names adds its scale times the frame's next 16-bit value.
struct iqmPoseRecord_t {
    int32_t parent;
    uint32_t mask;
    float offsets[IQM_CHANNELS];
    float scales[IQM_CHANNELS];
};
static_assert(sizeof(iqmPoseRecord_t) == 88);

struct iqmBoundsRecord_t {
    bounds_t bounds;
    float unread[2];
};
static_assert(sizeof(iqmBoundsRecord_t) == 32);
