// Loads maps that are built in code.
#pragma once

#include <gmock/gmock.h>

#include "base/text.h"
#include "collision/clip_map.h"
#include "map_writer/map_writer.h"
#include "support/test_core.h"

constexpr const char* TEST_MAP = "maps/test.bsp";
constexpr bounds_t POINT = {};
constexpr bounds_t PLAYER = {{-15, -15, -28}, {15, 15, 28}};

class CollisionTest : public testing::Test {
protected:
    // The map is global and would otherwise still be loaded in the next test.
    ~CollisionTest() override { CM_ClearMap(); }

    // The other overloads end here, by way of `MapWriter_Compile` and `MapWriter_Serialize`. With
    // `false` the file is read anew even if a map is loaded.
    int32_t Load(std::span<const uint8_t> file) {
        core.AddFile(TEST_MAP, file);
        return CM_LoadMap(TEST_MAP, false);
    }
    int32_t Load(const mapLumps_t& lumps) { return Load(MapWriter_Serialize(lumps)); }
    int32_t Load(const mapScene_t& scene) { return Load(MapWriter_Compile(scene)); }

    TestCore core;
};

inline trace_t TraceWorld(vector3_t start, vector3_t end, const bounds_t& box = POINT, bool capsule = false) {
    return CM_BoxTrace(start, end, box, WORLD_MODEL_HANDLE, MASK_BLOCKS_PLAYER, capsule);
}

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of `vector3_t`.
inline void PrintTo(const vector3_t& v, std::ostream* out) {
    *out << Str_Format("(%g %g %g)", v.x, v.y, v.z);
}

MATCHER_P2(IsNear, expected, tolerance, "") {
    return Vec3_Distance(arg, expected) <= tolerance;
}
