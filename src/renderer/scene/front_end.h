// The front end: it finds the surfaces that a view shows, sorts them, and queues them for the back end.
#pragma once

#include <array>
#include <span>

#include "renderer/scene/view.h"

struct shaderRecord_t;

enum cullResult_t { CULLED_INSIDE, CULLED_CROSSING, CULLED_OUTSIDE };

// How often each cullResult_t came up.
struct cullCounters_t {
    std::array<int, 3> sphere;
    std::array<int, 3> box;
};

// For r_speeds.
struct frontEndCounters_t {
    int leafs;
    cullCounters_t patches;
    cullCounters_t models;
    int litSurfaces;
    int lightCulledSurfaces;
    int64_t usec;  // spent on the frame's scenes
};

struct frontEndState_t {
    sceneState_t scene;
    viewSetup_t view;

    // Whose surfaces are being added, and that entity's space.
    int entityNumber;
    viewOrientation_t orient;

    int viewCount;        // grows with every view, so it can stamp what a view has met
    int lightCount;       // likewise, with every light that looks for its surfaces
    int sceneNumber;      // within the frame
    stereoEye_t eye;      // of the frame
    bool needsScreenMap;  // a surface of this scene shows the picture behind it
    frontEndCounters_t counters;
};

inline frontEndState_t frontEnd;

// Collects, sorts and queues a view of the current scene, behind the portal or mirror that it shows.
void R_DrawView(const viewSetup_t& view);

// Adds the surfaces of the scene's entities to the view.
void R_AddEntitySurfaces();

// Adds a surface of the current entity to the view. `lightBits` are the projected lights that touch it. What the
// frame has no room for is left out.
void R_PushSurface(const surface_t& surface, const shaderRecord_t& shader, int fog, uint32_t lightBits = 0);

// Adds it to what one of `view.lights` shines on.
void R_PushLitSurface(const sceneLight_t& light, const surface_t& surface, const shaderRecord_t& shader, int fog);

// The first fog volume that the box round a sphere overlaps; 0 for none, and in a scene without the world.
int R_FogForSphere(vector3_t center, float radius);

// Against the sides of the view; CULLED_CROSSING under r_nocull. "Local" is the space of the current entity.
cullResult_t R_CullBoxLocal(const bounds_t& bounds);
cullResult_t R_CullSphere(vector3_t center, float radius);
cullResult_t R_CullSphereLocal(vector3_t center, float radius);
cullResult_t R_CullLight(const sceneLight_t& light);
