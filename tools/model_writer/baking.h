// What the writers share: a model's frames as placed joints and vertexes, and a file that grows.
#pragma once

#include "base/bytes.h"
#include "model_writer/model_writer.h"

struct bakedFrame_t {
    std::vector<tagOrientation_t> joints;   // in the model's space
    std::vector<tagOrientation_t> motions;  // what each joint does to a vertex of the bind pose
    modelFrame_t extent;
};

// One at least.
std::vector<bakedFrame_t> Bake_Frames(const modelDesc_t& model);

vertexDesc_t Bake_Vertex(const vertexDesc_t& vertex, const bakedFrame_t& frame);

// The offset, within the record at `start`, of what is appended next.
inline int32_t Bake_Offset(const std::vector<uint8_t>& file, size_t start = 0) {
    return static_cast<int32_t>(file.size() - start);
}

// Makes room for a record that can be filled only when what follows it is there, and returns its place.
template <class T>
size_t Bake_Reserve(std::vector<uint8_t>& file) {
    file.resize(file.size() + sizeof(T));
    return file.size() - sizeof(T);
}

inline int32_t Bake_Count(const auto& elements) {
    return static_cast<int32_t>(elements.size());
}
