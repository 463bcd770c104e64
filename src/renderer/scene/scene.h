// A scene: the entities, polygons and lights that the client adds before it asks for a view of them.
#pragma once

#include <span>

#include "abi/scene.h"
#include "renderer/surface.h"

// For each frame, over all its scenes.
constexpr int MAX_REFENTITIES = 4095;
constexpr int MAX_SCENE_LIGHTS = 64;

constexpr int ENTITY_NUMBER_WORLD = MAX_REFENTITIES;

struct sceneEntity_t : refEntity_t {
    bool shaderTimeIsMs;

    // Set by R_LightEntity. The directions point at the light, in the entity's space.
    bool lightingDone;
    vector3_t lightDirection;
    vector3_t shadowDirection;
    vector3_t ambientColor;
    vector3_t directedColor;
    rgba_t ambientBytes;
};

struct sceneLight_t {
    vector3_t origin;
    vector3_t endPoint;  // `origin` again, unless the light is linear
    vector3_t color;
    float radius;
    bool isAdditive;
    bool isLinear;

    // The two points in the space of the entity at hand; see R_LightsToLocal.
    vector3_t localOrigin;
    vector3_t localEnd;
};

struct scenePoly_t : surface_t {
    refHandle_t shader;
    int fog;
    std::span<const polyVertex_t> vertexes;
};

struct sceneState_t : sceneDef_t {
    double timeSeconds;  // the back end takes the current entity's offset off its copy
    std::span<sceneEntity_t> entities;
    std::span<sceneLight_t> lights;
    std::span<const scenePoly_t> polys;

    bool HasWorld() const { return !(flags & RDFLAG_NO_WORLD_MODEL); }
};

// Takes the stores of a frame from the hunk.
void R_InitSceneStore();

// Forgets all that the frame's scenes held.
void R_ResetSceneStore();

// See refExports_t.
void RE_BeginScene();
void RE_AddRefEntityToScene(const refEntity_t& entity, bool shaderTimeIsMs);
void RE_AddPolyToScene(refHandle_t shader, int vertexesEach, std::span<const polyVertex_t> vertexes);
void RE_AddDlightToScene(vector3_t origin, float intensity, vector3_t color);
void RE_AddAdditiveDlightToScene(vector3_t origin, float intensity, vector3_t color);
void RE_AddLinearLightToScene(vector3_t start, vector3_t end, float intensity, vector3_t color);
void R_RenderScene(const sceneDef_t& scene);
