// Skins: a shader for each named surface of a model.
#pragma once

#include <span>

#include "renderer/shaders/shader.h"

constexpr int MAX_SKINS = 1024;
constexpr int MAX_SKIN_SURFACES = 256;

struct skinSurface_t {
    char name[MAX_GAME_PATH];  // in lower case; empty for one that covers every surface
    shaderRecord_t* shader;
};

struct skinRecord_t {
    char name[MAX_GAME_PATH];
    std::span<skinSurface_t> surfaces;
};

// Leaves only the default skin, whose handle is 0. The shaders must be up.
void R_ResetSkins();

// A name that ends in ".skin" is a file of surface and shader names; any other is a shader's. 0 on failure.
refHandle_t RE_RegisterSkin(const char* name);

// The default skin for a bad handle.
const skinRecord_t& R_SkinForHandle(refHandle_t handle);
bool R_IsLoadedSkin(refHandle_t handle);

// Null when the skin has none for it.
shaderRecord_t* R_SkinShaderForSurface(const skinRecord_t& skin, const char* surfaceName);

// The command `skinlist`.
void R_PrintSkinList();
