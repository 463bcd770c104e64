#include "navigation/test_world.h"

#include "abi/entity.h"
#include "base/hash.h"
#include "botlib/aas/area_file.h"
#include "botlib/aas/entities.h"
#include "botlib/services.h"
#include "botlib/variables.h"
#include "collision/collision.h"
#include "map_writer/map_writer.h"

namespace {

world_trace_t Trace(vector3_t start, const bounds_t& box, vector3_t end, int model, int mask) {
    const trace_t trace = CM_BoxTrace(start, end, box, CM_InlineModel(model), mask, false);
    const int entity = trace.fraction == 1 ? ENTITY_NONE : model == 0 ? ENTITY_WORLD : model;
    return {trace.allsolid != 0, trace.startsolid != 0, trace.fraction, trace.endpos,
            trace.plane,         trace.surfaceFlags,    entity};
}

botlib_services_t Services() {
    botlib_services_t services = BotLib_CoreServices();
    services.traceWorld = [](vector3_t start, const bounds_t& box, vector3_t end, int, int mask) {
        return Trace(start, box, end, 0, mask);
    };
    services.traceEntity = Trace;
    services.contentsAt = [](vector3_t point) { return CM_PointContents(point, 0); };
    services.entityText = CM_EntityString;
    services.modelBounds = [](int model, vector3_t) { return CM_ModelBounds(CM_InlineModel(model)); };
    return services;
}

}  // namespace

mapScene_t Test_RoomScene(const std::vector<bounds_t>& rooms) {
    mapScene_t scene = {.hasVisibility = false};
    for (const bounds_t& wall : Scene_WallsAround(rooms, 16)) scene.world.brushes.push_back(Scene_Box(wall));
    return scene;
}

TestWorld::TestWorld(const mapScene_t& scene) : map{MapWriter_Write(scene)}, lumps{AreaWriter_Compile(scene)} {
    core.AddFile("maps/test.bsp", map);
    core.AddFile("maps/test.aas", AreaWriter_Serialize(lumps, map));
    CM_LoadMap("maps/test.bsp", false);

    bot_services = Services();
    BotLibVarAssign("sv_mapChecksum", std::to_string(static_cast<int32_t>(Com_BlockChecksum(map))));
}

TestWorld::~TestWorld() {
    AAS_SetupEntities(0);
    AAS_FreeAreaData();
    BotLibVarFreeAll();
    CM_ClearMap();
}
