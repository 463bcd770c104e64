// A shader in the making, and the steps that it goes through before it enters the registry.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "renderer/shaders/script_text.h"
#include "renderer/shaders/shader.h"

// The record's own `stages` stay empty until it is made permanent.
struct shaderWork_t : shaderRecord_t {
    std::vector<stageRecord_t> workStages;
    std::deque<std::array<texModRecord_t, TCMOD_LIMIT>> texModStore;  // the layers' spans point into it
};

// The name is cut to what the record holds.
shaderWork_t Shader_BeginWork(std::string_view name, int lightmapIndex);

// Reads a script. One that breaks off leaves what was read, a warning and the defaulted flag.
void Shader_ReadBody(shaderWork_t& work, const shaderText_t& text);

// The stages of a shader that has only an image, lit as its lightmap index says.
void Shader_SetImplicitStages(shaderWork_t& work, texImage_t* image);

// Fills in what the script left open, and brings the stages down to as few as give the same picture.
void Shader_SettleStages(shaderWork_t& work);

// One of its steps: makes stages the further layers of the one before, where one draw gives what they all would.
void Shader_MergeStages(shaderWork_t& work);

// Decides which vertex arrays each stage computes, and which layer dynamic lights show.
void Shader_ChooseStreams(shaderWork_t& work);

// Enters what draws each stage into the back end's table. A full table is a drop error.
void Shader_ChoosePipelines(shaderWork_t& work);

// Whether the two layers give every vertex the same colour.
bool Shader_SameColors(const texLayer_t& a, const texLayer_t& b);

constexpr uint32_t Stage_Blend(const stageRecord_t& stage) {
    return stage.stateBits & STATE_BLEND;
}
