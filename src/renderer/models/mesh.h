// What the three model formats have in common, in their files and once they are loaded.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "formats/model_layouts.h"
#include "renderer/surface.h"

struct shaderRecord_t;

// Each format's surface derives from it. It fits a batch, and its indexes stay within its vertexes.
struct modelSurface_t : surface_t {
    char name[MODEL_NAME_SIZE];                // in lower case
    std::span<shaderRecord_t* const> shaders;  // the entity's skin index picks one
    std::span<const uint32_t> indexes;
    std::span<const texCoord_t> texCoords;  // one for each vertex
};

// Ranges may overlap, so that a small file could describe a huge model. This reader also fails once what was taken
// from it adds up to several times its size.
class ModelReader : public ByteReader {
public:
    explicit ModelReader(std::span<const uint8_t> bytes) : ByteReader{bytes}, allowance_{bytes.size() * MOST_REUSE} {}

    template <plainRecord T>
    RecordView<T> Take(int64_t offset, int64_t count) {
        const RecordView<T> records = ArrayAt<T>(offset, count);
        if (records.Bytes().size() > allowance_) Fail();
        if (Failed()) return {};
        allowance_ -= records.Bytes().size();
        return records;
    }

    void Fail() { Skip(-1); }

private:
    static constexpr size_t MOST_REUSE = 4;

    size_t allowance_;
};

// A surface as a file gives it. Nothing goes onto the hunk before the whole file has passed.
struct meshSource_t {
    std::string name;
    std::vector<std::string> shaderNames;
    std::vector<uint32_t> indexes;
    std::vector<texCoord_t> texCoords;
};

// The text in a record's field, less its last byte.
std::string Mesh_Name(std::span<const char> field);

// Whether a batch holds a surface of that size; the warning names the loader.
bool Mesh_FitsBatch(const char* loader, const char* path, const std::string& name, int64_t vertexes, int64_t triangles);

// The indexes, counted from `firstVertex`. One outside the surface's vertexes fails the reader.
std::vector<uint32_t> Mesh_TakeTriangles(ModelReader& file, int64_t offset, int64_t count, uint32_t firstVertex,
                                         uint32_t vertexCount);

// Copies to the hunk, and loads the shaders. One that is defaulted becomes the default shader.
void Mesh_Store(modelSurface_t& surface, surfaceKind_t kind, const meshSource_t& source);

// The nearest that a model with so many frames has.
constexpr size_t Mesh_ClampFrame(int frame, size_t frameCount) {
    return frame > 0 && frameCount > 0 ? std::min<size_t>(frame, frameCount - 1) : 0;
}

struct frameBlend_t {
    size_t frame, oldFrame;
    float oldShare;  // 0 when the two are the same
};

frameBlend_t Mesh_BlendFrames(int frame, int oldFrame, float oldShare, size_t frameCount);

// That of the back end's current entity.
frameBlend_t Mesh_EntityFrames(size_t frameCount);

// Adds the surface's triangles and texture coordinates to the batch, and returns the place of its first vertex.
int Mesh_AddToBatch(const modelSurface_t& surface);
