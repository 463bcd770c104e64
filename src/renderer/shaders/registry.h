// The loaded shaders, by name, by handle and in drawing order. They lie on the hunk until the renderer shuts down.
#pragma once

#include <span>

#include "renderer/shaders/shader.h"

constexpr int MAX_SHADERS = 16384;

struct builtinShaders_t {
    shaderRecord_t* missing;  // the default shader, whose handle is 0
    shaderRecord_t* stencilShadow;
    shaderRecord_t* cinematic;
    shaderRecord_t* projectionShadow;
    shaderRecord_t* flare;
    shaderRecord_t* sun;
};

inline builtinShaders_t builtinShaders;

// Empties the registry, makes the built-in shaders and loads the scripts. The images must be up.
void R_InitShaderSystem();

// From its script, or else from the image of that name. Never null: what is broken or missing is marked as defaulted.
shaderRecord_t* R_FindOrLoadShader(const char* name, int lightmapIndex, bool mipmaps);

// The same, but an empty name gives the default shader.
shaderRecord_t* R_FindOrLoadShaderSafe(const char* name, int lightmapIndex, bool mipmaps);

// The latest shader of that name, however it is lit; the default shader without one.
shaderRecord_t* R_FindLoadedShader(const char* name);

// A bad handle gives a warning and the default shader.
shaderRecord_t* R_GetShaderByHandle(refHandle_t handle);

// These give a handle, which is 0 for a defaulted shader.
refHandle_t RE_RegisterShader(const char* name);
refHandle_t RE_RegisterShaderNoMip(const char* name);
refHandle_t R_ShaderHandleForLightmap(const char* name, int lightmapIndex);

// From now on the new shader is drawn in place of the old. `timeOffset`, which may be null, goes to the new one.
void RE_RemapShader(const char* oldName, const char* newName, const char* timeOffset);

// Indexed by handle, and by sort rank.
std::span<shaderRecord_t* const> R_Shaders();
std::span<shaderRecord_t* const> R_SortedShaders();

// The command `shaderlist`.
void R_PrintShaderList();
