// Writes one description of a jointed model as any of the three kinds of model file. Every joint becomes a tag.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/model_layouts.h"

// A joint within its parent.
struct jointPose_t {
    vector3_t translation = {};
    vector3_t axis = {0, 0, 1};   // of unit length
    float degrees = 0;            // counter-clockwise about it
    vector3_t scale = {1, 1, 1};  // only IQM files keep it
};

struct jointDesc_t {
    std::string name;
    int parent = IQM_NO_PARENT;  // must come before it
    jointPose_t bind;
};

struct jointWeight_t {
    int joint;
    float weight;
};

// In the bind pose.
struct vertexDesc_t {
    vector3_t position;
    vector3_t normal;
    texCoord_t texCoord;
    std::vector<jointWeight_t> weights = {{0, 1}};  // one to four, that add up to 1
};

struct meshDesc_t {
    std::string name;
    std::string shader;
    std::vector<vertexDesc_t> vertexes;
    std::vector<uint32_t> indexes;  // triangles, clockwise as seen from their front
};

struct modelDesc_t {
    std::vector<meshDesc_t> meshes;
    std::vector<jointDesc_t> joints = {{"root"}};

    // A pose for each joint in each. Without any, MD3 and MDR files get the bind pose as their one frame.
    std::vector<std::vector<jointPose_t>> frames;
};

std::vector<uint8_t> ModelWriter_MD3(const modelDesc_t& model);
std::vector<uint8_t> ModelWriter_IQM(const modelDesc_t& model);

struct mdrOptions_t {
    bool compressed = false;
    std::vector<std::vector<meshDesc_t>> coarserLevels;
};

std::vector<uint8_t> ModelWriter_MDR(const modelDesc_t& model, const mdrOptions_t& options = {});
