/*
 * Decorates the rooms with trim, columns, arches, beams, lamps, banners and ivy, and sets
 * materials, fog and lighting. Most helpers take a wall_t, so the same code serves walls that face
 * either way, with `along` on x or y and depth counted into the room. Course_Look dresses room
 * after room, and each step only appends to the look. Lamps() is read there and again in
 * Course_LookEntities, so that a lamp's glass, flare and light agree on their place. Neighbouring
 * pieces are fitted to each other's heights and depths, so check both when one number changes.
 */
#include "course/look.h"

#include "base/geometry.h"
#include "base/random.h"
#include "course/architecture.h"
#include "course/plan.h"

namespace {

// What runners pass close by stands out less than half their width, so that the eye never gets into it.
constexpr float COLUMN_RADIUS = 11;
constexpr float PIER_DEPTH = 8;

// Six bays fill the 768 units of POOL_HALL. Half a bay separates the beams in the hall and the
// finish room.
constexpr float BAY = 128;
constexpr float COLONNADE_HEIGHT = 272;
// The vault of the climb starts here and rises to 244, 12 below the ceiling. The columns at its
// gate end at the same height.
constexpr float VAULT_SPRING = 200;

// A contents value, so it stands before the SURF_ flags in a shader.
constexpr int32_t NO_SHADOW = CONTENTS_TRANSLUCENT;

const sceneShader_t TRIM = {"textures/course/trim"};
const sceneShader_t FRIEZE = {"textures/course/frieze"};
const sceneShader_t SHAFT = {"textures/course/shaft"};
const sceneShader_t BEAM = {"textures/course/beam"};
const sceneShader_t BRONZE = {"textures/course/bronze"};
const sceneShader_t NICHE = {"textures/course/niche"};
const sceneShader_t CHEQUERS = {"textures/course/chequers", NO_SHADOW};
const sceneShader_t MIRROR = {"textures/course/mirror", NO_SHADOW, SURF_NOLIGHTMAP};
const sceneShader_t LAMP = {"textures/course/lamp", NO_SHADOW, SURF_NOLIGHTMAP};
// Bronze again, but without a shadow: the lamp's light stands only 3 units beyond the caps.
const sceneShader_t LAMP_CAP = {"textures/course/bronze", NO_SHADOW};
const sceneShader_t FLARE = {"flareShader", NO_SHADOW, SURF_NOLIGHTMAP};
const sceneShader_t IVY = {"textures/course/ivy", NO_SHADOW};
const sceneShader_t BANNER = {"textures/course/banner", NO_SHADOW};

// The low wall faces up its axis and the high wall back down it, so a positive distance leads into
// the room from either.
constexpr wall_t LowWall(const bounds_t& room, int axis) {
    return {axis, axis == PLANETYPE_X ? room.mins.x : room.mins.y, 1};
}
constexpr wall_t HighWall(const bounds_t& room, int axis) {
    return {axis, axis == PLANETYPE_X ? room.maxs.x : room.maxs.y, -1};
}
constexpr std::array<wall_t, 2> SideWalls(const bounds_t& room) {
    return {LowWall(room, PLANETYPE_Y), HighWall(room, PLANETYPE_Y)};
}

constexpr wall_t DOOR_WALL = HighWall(POOL_HALL, PLANETYPE_X);
constexpr wall_t END_WALL = HighWall(FINISH_ROOM, PLANETYPE_X);
// Shared by the panes and the mirror entity, which have to stay together.
constexpr float MIRROR_OFFSET = 164;

struct lamp_t {
    wall_t wall;
    float along;
    float z;
};

// Doubled where it is used: flare and light sit 14 from the wall, clear of the glass, which ends
// at 10, and of the caps, which end at 11.
constexpr float LAMP_OUT = 7;

std::vector<lamp_t> Lamps() {
    // At 88 the lamps fit between the door's frame, which ends at 64 + 14 = 78, and the bronze
    // round the mirrors, which begins at 164 - 52 - 6 = 106.
    std::vector<lamp_t> lamps = {{DOOR_WALL, -88, 132},
                                 {DOOR_WALL, 88, 132},
                                 {END_WALL, -96, 132},
                                 {END_WALL, 96, 132},
                                 {LowWall(GALLERY_PASSAGE, PLANETYPE_X), -320, 96},
                                 {LowWall(GALLERY, PLANETYPE_Y), 176, 96},
                                 {LowWall(GALLERY, PLANETYPE_Y), 400, 96}};
    // The ramp climbs from 28 to 100 between these two places, so the second pair hangs higher.
    // Its caps end at 187, just under the trim that starts at 192.
    for (const wall_t& wall : SideWalls(CLIMB)) lamps.insert(lamps.end(), {{wall, 608, 128}, {wall, 800, 176}});
    for (const wall_t& wall : SideWalls(FINISH_ROOM)) lamps.insert(lamps.end(), {{wall, 1824, 132}, {wall, 2016, 132}});
    return lamps;
}

void AddLamp(sceneLook_t& look, const lamp_t& lamp) {
    // The glass starts 2 units off the wall, held by caps that do start at it. For z 132 the glass
    // fills 124 to 140, and the caps add 3 units at each end.
    const wall_t clear = {lamp.wall.axis, lamp.wall.position + 2 * lamp.wall.facing, lamp.wall.facing};
    look.decor.brushes.push_back(Wall_Block(clear, Around(lamp.along, 4), Around(lamp.z, 8), 8, LAMP));
    for (const float cap : {lamp.z - 9.5f, lamp.z + 9.5f})
        look.decor.brushes.push_back(Wall_Block(lamp.wall, Around(lamp.along, 5.5f), Around(cap, 1.5f), 11, LAMP_CAP));
    look.flares.push_back({FLARE, lamp.wall.Point(lamp.along, 2 * LAMP_OUT, lamp.z), {1, 0.7f, 0.35f}});
}

// A band along all four walls. The short pieces stop at the long ones.
void AddBand(sceneModel_t& decor, const bounds_t& room, range_t z, float depth, const sceneShader_t& shader) {
    for (const wall_t& wall : SideWalls(room))
        decor.brushes.push_back(Wall_Block(wall, {room.mins.x, room.maxs.x}, z, depth, shader));
    for (const wall_t& wall : {LowWall(room, PLANETYPE_X), HighWall(room, PLANETYPE_X)})
        decor.brushes.push_back(Wall_Block(wall, {room.mins.y + depth, room.maxs.y - depth}, z, depth, shader));
}

void AddHanging(sceneLook_t& look, const wall_t& wall, range_t along, float out, range_t z,
                const sceneShader_t& shader) {
    vector3_t start = wall.Point(along.low, out, z.high), end = wall.Point(along.high, out, z.high);
    // Down crossed with the line's direction gives its right, the side that Hanging faces. On a
    // low y wall the line runs to +x and its right is -y, into the wall, so the ends are swapped;
    // on a high y wall they stay.
    if (Vec3_Dot(Vec3_Cross({0, 0, -1}, end - start), wall.Normal()) < 0) std::swap(start, end);
    look.meshes.push_back(Hanging(start, end, z.high - z.low, shader));
}

// Here and there along the stretch.
void AddIvy(sceneLook_t& look, const wall_t& wall, range_t along, float out, float top, uint32_t seed) {
    // Sheets are 96 wide. With Rand_Float from 0 to 1 they start at least 104 apart, so they never
    // overlap, and the test keeps the last one inside the stretch. A short stretch may get none:
    // between -192 and -80 a sheet fits only if it starts below -176.
    for (float start = along.low + 48 * Rand_Float(seed); start + 96 < along.high;
         start += 104 + 120 * Rand_Float(seed))
        AddHanging(look, wall, {start, start + 96}, out, {top - 64 - 48 * Rand_Float(seed), top}, IVY);
}

void AddBeam(sceneModel_t& decor, const bounds_t& room, float x, range_t z, float halfWidth) {
    decor.brushes.push_back(
        Scene_Box({{x - halfWidth, room.mins.y, z.low}, {x + halfWidth, room.maxs.y, z.high}}, BEAM));
}

void AddPier(sceneModel_t& decor, const wall_t& wall, float along, range_t z) {
    // For z from 0 to 176 the shaft runs from 16 to 164, and the base and top are both wider and
    // deeper than it by 3.
    decor.brushes.push_back(Wall_Block(wall, Around(along, 12), {z.low + 16, z.high - 12}, PIER_DEPTH - 3, TRIM));
    for (const range_t end : {range_t{z.low, z.low + 16}, {z.high - 12, z.high}})
        decor.brushes.push_back(Wall_Block(wall, Around(along, 15), end, PIER_DEPTH, TRIM));
}

void AddColumn(sceneModel_t& decor, const wall_t& wall, float along, range_t z) {
    // The shaft stops 16 short, and two slabs fill the rest, each reaching further out: 11, then
    // 13, then 16.
    decor.patches.push_back(Wall_Column(wall, along, {z.low, z.high - 16}, COLUMN_RADIUS, SHAFT));
    decor.brushes.push_back(Wall_Block(wall, Around(along, 13), {z.high - 16, z.high - 8}, 13, TRIM));
    decor.brushes.push_back(Wall_Block(wall, Around(along, 17), {z.high - 8, z.high}, 16, TRIM));
}

void AddChequers(sceneModel_t& decor, const bounds_t& line) {
    // Only x and y of `line` are used. The top lies 0.125 above a floor at 0, so that the two
    // don't flicker through each other, and the rest is sunk.
    sceneBrush_t strip =
        Scene_Box({{line.mins.x - 8, line.mins.y, -1}, {line.maxs.x + 8, line.maxs.y, 0.125f}}, CHEQUERS);
    for (sceneSide_t& side : strip.sides)
        if (side.normal.z <= 0) side.shader.surfaceFlags |= SURF_NODRAW;
    decor.brushes.push_back(strip);
}

// Closes the bank's two ends.
void AddBankEnds(sceneLook_t& look) {
    constexpr int STEPS = 8;
    constexpr vector3_t mins = BANK.mins, maxs = BANK.maxs;
    for (const float facing : {-1.0f, 1.0f}) {
        sceneMesh_t end = {TRIM};
        const auto add = [&](float y, float z) {
            end.vertexes.push_back({{facing < 0 ? mins.x : maxs.x, y, z}, {y / 128, -z / 128}, {}, {facing, 0, 0}});
        };
        // The hub of a fan of triangles, so it must be the first vertex. It sits one unit in from
        // the corner of wall and floor.
        add(maxs.y - 1, mins.z + 1);
        for (int i = 0; i <= STEPS; ++i) {
            const float t = static_cast<float>(i) / STEPS;
            // The bank's own curve from course.cpp: at t = 0.5, y is 192 - 96 * 0.25 = 168 and z
            // is 24.
            add(maxs.y - (maxs.y - mins.y) * (1 - t) * (1 - t), mins.z + (maxs.z - mins.z) * t * t);
            // Vertex i + 1 is the point just added and i the one before it. Their order turns
            // round with `facing`, because the two ends are seen from opposite sides.
            if (i > 0) end.indexes.insert(end.indexes.end(), {0, facing > 0 ? i : i + 1, facing > 0 ? i + 1 : i});
        }
        look.meshes.push_back(end);
    }
}

// A yard under a pergola.
void DressHall(sceneLook_t& look) {
    sceneModel_t& decor = look.decor;
    const float top = HALL.maxs.z;
    for (const wall_t& wall : SideWalls(HALL)) {
        // The frieze fills 176 to 208 and the cornice 208 to 220; the beams lie on that, from 220
        // to 236.
        decor.brushes.push_back(Wall_Block(wall, {HALL.mins.x, HALL.maxs.x}, {top - 80, top - 48}, 4, FRIEZE));
        decor.brushes.push_back(Wall_Block(wall, {HALL.mins.x, HALL.maxs.x}, {top - 48, top - 36}, 12, TRIM));
        // Piers beyond the step's edge at x 320 stand on its top, 16 up. All of them end where the
        // frieze begins.
        for (const float x : {24.0f, 336.0f, 488.0f})
            AddPier(decor, wall, x, {x < STEP.mins.x ? 0 : STEP.maxs.z, top - 80});
        AddHanging(look, wall, Around(412, 28), 2, {60, top - 84}, BANNER);
        // Hangs at 13, just in front of the cornice, which is 12 deep. Each wall has its own seed,
        // so that the two sides differ.
        AddIvy(look, wall, {HALL.mins.x, 380}, 13, top - 34, wall.facing > 0 ? 5 : 8);
    }
    for (float x = 48; x < HALL.maxs.x; x += BAY / 2) AddBeam(decor, HALL, x, {top - 36, top - 20}, 5);

    const wall_t gate = HighWall(HALL, PLANETYPE_X);
    // A column's widest slab reaches 17 to each side, so from 96 + 18 = 114 it comes to 97, just
    // clear of the opening.
    for (const float side : {-1.0f, 1.0f})
        AddColumn(decor, gate, side * (CLIMB.maxs.y + 18), {STEP.maxs.z, VAULT_SPRING});
    AddIvy(look, gate, {HALL.mins.y, -80}, 2, top, 3);
    AddIvy(look, LowWall(HALL, PLANETYPE_X), {HALL.mins.y, HALL.maxs.y}, 2, top, 4);
    Wall_AddFrame(decor, LowWall(HALL, PLANETYPE_Y), {GALLERY_PASSAGE.mins.x, GALLERY_PASSAGE.maxs.x},
                  {0, GALLERY_PASSAGE.maxs.z}, 14, 6, TRIM);
    // Stops at y 96, where the bank begins.
    AddChequers(decor, {START_LINE.mins, {START_LINE.maxs.x, BANK.mins.y, 0}});
    AddBankEnds(look);
}

// Each half of the vault is made from the end that shows its face.
void DressClimb(sceneModel_t& decor) {
    const range_t span = {CLIMB.mins.y, CLIMB.maxs.y};
    const float halfLength = (CLIMB.maxs.x - CLIMB.mins.x) / 2;
    // A negative distance leads behind the wall's plane, here into the climb. One half runs from x
    // 512 to 704 and the other from 896 back to 704, where they meet; the faces lie in the planes
    // of the walls, at distance 0.
    for (const wall_t& end : {HighWall(HALL, PLANETYPE_X), LowWall(POOL_HALL, PLANETYPE_X)})
        Wall_AddArch(decor, end, span, {VAULT_SPRING, CLIMB.maxs.z - 12}, {-halfLength, 0}, CLIMB.maxs.z,
                     CEILING_SHADER, TRIM);
    for (const wall_t& wall : SideWalls(CLIMB))
        decor.brushes.push_back(
            Wall_Block(wall, {CLIMB.mins.x, CLIMB.maxs.x}, {VAULT_SPRING - 8, VAULT_SPRING}, 4, TRIM));
}

// Columns with tiled arches between them.
void AddColonnade(sceneLook_t& look, const wall_t& wall) {
    // Columns stand from x 1024 to 1536. The bay before them, over the ledge, gets neither a
    // column nor a niche.
    for (float x = POOL_HALL.mins.x + BAY; x < POOL_HALL.maxs.x; x += BAY) {
        AddColumn(look.decor, wall, x, {0, COLONNADE_HEIGHT});

        // From the column at 1024 the niche runs from 1048 to 1128, which leaves room on both
        // sides for the columns and the niche's own edging.
        const range_t bay = {x + 24, x + BAY - 24};
        look.decor.brushes.push_back(Wall_Panel(wall, bay, {32, 240}, 1, NICHE));
        look.decor.brushes.push_back(Wall_Block(wall, {bay.low - 8, bay.high + 8}, {24, 32}, 7, TRIM));
        for (const float edge : {bay.low - 3, bay.high + 3})
            look.decor.brushes.push_back(Wall_Block(wall, Around(edge, 3), {32, 248}, 5, TRIM));
        // The tiles end at 240, behind the arch's face, which closes the space from the curve up
        // to 248. Their straight upper edge is therefore hidden.
        Wall_AddArch(look.decor, wall, bay, {192, 236}, {0, 5}, 248, TRIM, TRIM);
    }
    // 13 deep, so that it encloses the feet of the columns, whose radius is 11.
    look.decor.brushes.push_back(Wall_Block(wall, {LEDGE.maxs.x, POOL_HALL.maxs.x}, {-4, 8}, 13, TRIM));
    AddIvy(look, wall, {POOL_HALL.mins.x, POOL_HALL.maxs.x}, 21, COLONNADE_HEIGHT + 46, wall.facing > 0 ? 11 : 2);
}

void DressPoolHall(sceneLook_t& look) {
    sceneModel_t& decor = look.decor;
    const float cornice = COLONNADE_HEIGHT + 32;
    // Three bands stacked from 256 to 316, each deeper than the one under it: 3, 12 and 20.
    AddBand(decor, POOL_HALL, {COLONNADE_HEIGHT - 16, COLONNADE_HEIGHT}, 3, TRIM);
    AddBand(decor, POOL_HALL, {COLONNADE_HEIGHT, cornice}, 12, FRIEZE);
    AddBand(decor, POOL_HALL, {cornice, cornice + 12}, 20, TRIM);
    for (const wall_t& wall : SideWalls(POOL_HALL)) AddColonnade(look, wall);
    // Each beam lies in line with the columns and rests on the cornice.
    for (float x = POOL_HALL.mins.x + BAY; x < POOL_HALL.maxs.x; x += BAY)
        AddBeam(decor, POOL_HALL, x, {cornice + 12, cornice + 32}, 7);

    Wall_AddFrame(decor, DOOR_WALL, {DOORWAY.mins.y, DOORWAY.maxs.y}, {0, DOORWAY.maxs.z}, 14, PIER_DEPTH, TRIM);
    AddHanging(look, DOOR_WALL, Around(0, 26), 2, {150, 254}, BANNER);
    AddIvy(look, DOOR_WALL, {POOL_HALL.mins.y, POOL_HALL.maxs.y}, 21, cornice + 14, 7);
    for (const float side : {-1.0f, 1.0f}) {
        const range_t glass = Around(side * MIRROR_OFFSET, 52);
        decor.brushes.push_back(Wall_Panel(DOOR_WALL, glass, {12, 220}, 2, MIRROR));
        decor.brushes.push_back(Wall_Block(DOOR_WALL, {glass.low - 6, glass.high + 6}, {0, 12}, 7, TRIM));
        Wall_AddFrame(decor, DOOR_WALL, glass, {12, 220}, 6, 5, BRONZE);
    }
}

void DressFinishRoom(sceneLook_t& look) {
    sceneModel_t& decor = look.decor;
    const float top = FINISH_ROOM.maxs.z;
    AddBand(decor, FINISH_ROOM, {top - 48, top - 16}, 6, FRIEZE);
    // Every third beam stands over a pier, at 1728, 1920 and 2112, so the spacing and those
    // numbers belong together.
    for (float x = FINISH_ROOM.mins.x + 32; x < FINISH_ROOM.maxs.x; x += BAY / 2)
        AddBeam(decor, FINISH_ROOM, x, {top - 16, top}, 6);
    for (const wall_t& wall : SideWalls(FINISH_ROOM))
        for (const float x : {1728.0f, 1920.0f, 2112.0f}) AddPier(decor, wall, x, {0, top - 48});

    // Each banner spans 120 to 176 from the middle, outside the lamps at 96, which in turn clear
    // the niche's frame, ending at 64 + 12 = 76.
    for (const float y : {-148.0f, 148.0f}) AddHanging(look, END_WALL, Around(y, 28), 2, {80, top - 56}, BANNER);
    decor.brushes.push_back(Wall_Panel(END_WALL, Around(0, 64), {0, 176}, 1, NICHE));
    Wall_AddFrame(decor, END_WALL, Around(0, 64), {0, 176}, 12, 6, TRIM);
    AddChequers(decor, FINISH_LINE);
}

}  // namespace

sceneLook_t Course_Look() {
    constexpr vector3_t SANDSTONE = {0.56f, 0.44f, 0.3f};
    constexpr vector3_t MARBLE = {0.66f, 0.62f, 0.54f};
    constexpr vector3_t GLAZE = {0.12f, 0.34f, 0.42f};

    // The sun's direction is the vector round which SkySide paints the sun in textures.cpp, so
    // that light and sky agree.
    sceneLook_t look = {
        .materials = {{WALL_SHADER.name, {128, SANDSTONE}},
                      {FLOOR_SHADER.name, {128, {0.48f, 0.44f, 0.38f}}},
                      {CEILING_SHADER.name, {128, MARBLE}},
                      {TRACK_SHADER.name, {96, {0.46f, 0.22f, 0.14f}}},
                      {BANK_SHADER.name, {64, GLAZE}},
                      {TILE_SHADER.name, {64, GLAZE}},
                      {NICHE.name, {32, {0.08f, 0.16f, 0.34f}}},
                      {TRIM.name, {128, MARBLE}},
                      {SHAFT.name, {44, MARBLE}},
                      {FRIEZE.name, {32, {0.4f, 0.24f, 0.18f}}},
                      {BEAM.name, {96, {0.16f, 0.09f, 0.05f}}},
                      {BRONZE.name, {64, {0.24f, 0.15f, 0.06f}}},
                      {CHEQUERS.name, {32}},
                      {WATER_SHADER.name, {192}}},
        .fogs = {{"textures/course/depths", WATER},
                 {"textures/course/steam", {GALLERY.mins, {GALLERY.maxs.x, GALLERY.maxs.y, 40}}}},
        .lighting = {.ambient = {0.2f, 0.19f, 0.2f},
                     .skyColor = {0.5f, 0.64f, 0.95f},
                     .sunColor = {1.55f, 1.32f, 0.98f},
                     .sunDirection = Vec3_Normalized(TOWARDS_SUN),
                     .luxelSize = 4,
                     .bounces = 2},
    };

    DressHall(look);
    DressClimb(look.decor);
    DressPoolHall(look);
    DressFinishRoom(look);
    for (const lamp_t& lamp : Lamps()) AddLamp(look, lamp);
    return look;
}

std::vector<mapEntity_t> Course_LookEntities() {
    const sceneKeys_t armillary = {{"mesh", "models/course/armillary.md3"}, {"fps", "6"}};
    // The outer ring reaches 46 + 2.25 = 48.25 from the model's centre, so at 64 from the end wall
    // it turns freely.
    std::vector<mapEntity_t> entities = {
        {"misc_mirror", DOOR_WALL.Point(MIRROR_OFFSET, 16, 64)},
        {"misc_model", vector3_t{1344, 0, 196}, armillary},
        {"misc_model", END_WALL.Point(0, 64, 144), armillary},
    };
    // The same point as the flare in AddLamp, so that the glow shows where the light comes from.
    for (const lamp_t& lamp : Lamps())
        entities.push_back({"light",
                            lamp.wall.Point(lamp.along, 2 * LAMP_OUT, lamp.z),
                            {{"light", "340"}, {"color", "1.2 0.8 0.42"}}});
    return entities;
}
