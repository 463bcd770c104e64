// Short sweeps of a player's box through scattered brushes, half of them turned, so that many node planes are slanted.
// None of them may allocate. The same brushes and moves go to Bullet's broadphase and convex sweep, as a peer.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>

#include "base/geometry.h"
#include "base/text.h"
#include "collision/collision.h"
#include "map_writer/map_writer.h"
#include "map_writer/scatter.h"
#include "support/test_core.h"

namespace {

thread_local size_t allocations;

constexpr bounds_t PLAYER = {{-15, -15, -24}, {15, 15, 32}};
constexpr float LONGEST_MOVE = 16;
constexpr clipHandle_t MODEL_WITHOUT_TREE = 1;
constexpr int MOVES = 4096;

struct move_t {
    vector3_t start;
    vector3_t end;
};

const std::vector<uint8_t>& MapFile(int brushCount) {
    static std::map<int, std::vector<uint8_t>> files;
    if (!files.contains(brushCount)) files[brushCount] = MapWriter_Write(Scatter_Scene(brushCount, 1));
    return files[brushCount];
}

move_t NextMove(uint32_t& seed, const bounds_t& space) {
    const vector3_t start = Scatter_Point(seed, space);
    return {start, start + Scatter_Point(seed, Bounds_Widened({}, LONGEST_MOVE))};
}

trace_t Sweep(const move_t& move, clipHandle_t model) {
    return CM_BoxTrace(move.start, move.end, PLAYER, model, CONTENTS_SOLID, false);
}

// The map stays loaded while the benchmark runs.
struct loadedMap_t {
    TestCore core;

    explicit loadedMap_t(int brushCount) {
        core.AddFile("bench.bsp", MapFile(brushCount));
        CM_LoadMap("bench.bsp", false);
    }
    ~loadedMap_t() { CM_ClearMap(); }
};

void SweepRandomMoves(benchmark::State& state, clipHandle_t model) {
    const auto brushCount = static_cast<int>(state.range(0));
    const loadedMap_t map{brushCount};
    const bounds_t space = Scatter_Space(brushCount);
    uint32_t seed = 2;
    CM_TakeCounts();
    allocations = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Sweep(NextMove(seed, space), model));
    if (allocations > 0) state.SkipWithError("a sweep allocated memory");
    state.counters["brush tests"] = benchmark::Counter(CM_TakeCounts().brushTraces, benchmark::Counter::kAvgIterations);
}

void SweepTree(benchmark::State& state) {
    SweepRandomMoves(state, WORLD_MODEL_HANDLE);
}
BENCHMARK(SweepTree)->Arg(500)->Arg(5000);

void SweepEveryBrush(benchmark::State& state) {
    SweepRandomMoves(state, MODEL_WITHOUT_TREE);
}
BENCHMARK(SweepEveryBrush)->Arg(5000);

// The moves of the same random sequence that start outside every brush, since Bullet reports nothing for the others,
// with the engine's results.
struct outsideMoves_t {
    std::vector<move_t> moves;
    std::vector<trace_t> traces;
};

const outsideMoves_t& OutsideMoves(int brushCount) {
    static std::map<int, outsideMoves_t> cache;
    outsideMoves_t& found = cache[brushCount];
    if (!found.moves.empty()) return found;

    const loadedMap_t map{brushCount};
    uint32_t seed = 2;
    while (found.moves.size() < MOVES) {
        const move_t move = NextMove(seed, Scatter_Space(brushCount));
        const trace_t trace = Sweep(move, WORLD_MODEL_HANDLE);
        if (trace.startsolid) continue;
        found.moves.push_back(move);
        found.traces.push_back(trace);
    }
    return found;
}

void SweepFromOutside(benchmark::State& state) {
    const auto brushCount = static_cast<int>(state.range(0));
    const outsideMoves_t& outside = OutsideMoves(brushCount);
    const loadedMap_t map{brushCount};
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sweep(outside.moves[next], WORLD_MODEL_HANDLE));
        next = (next + 1) % outside.moves.size();
    }
}
BENCHMARK(SweepFromOutside)->Arg(500)->Arg(5000);

btVector3 Bullet(vector3_t v) {
    return {v.x, v.y, v.z};
}

// Each brush of the scene is a box, turned or not, and so is Bullet's: the sides of the scene's box come in pairs,
// -n then +n, for each of its three axes. The brushes are static, in a broadphase tree built from the top down.
struct bulletWorld_t {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit bulletWorld_t(const mapScene_t& scene) {
        for (const sceneBrush_t& brush : scene.world.brushes) {
            btMatrix3x3 turn;
            btVector3 halfSize, center{0, 0, 0};
            for (int axis = 0; axis < 3; ++axis) {
                const sceneSide_t& below = brush.sides[2 * axis];
                const sceneSide_t& above = brush.sides[2 * axis + 1];
                const btVector3 normal = Bullet(above.normal);
                for (int row = 0; row < 3; ++row) turn[row][axis] = normal[row];
                halfSize[axis] = (above.dist + below.dist) / 2;
                center += normal * ((above.dist - below.dist) / 2);
            }
            auto& shape = shapes.emplace_back(std::make_unique<btBoxShape>(halfSize));
            auto& object = objects.emplace_back(std::make_unique<btCollisionObject>());
            object->setCollisionShape(shape.get());
            object->setWorldTransform(btTransform{turn, center});
            object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        }
        world.updateAabbs();
        broadphase.optimize();
    }

    // The part of the move that is free, 1 when nothing is hit.
    float Sweep(const move_t& move, const btBoxShape& shape, const btVector3& center) {
        btCollisionWorld::ClosestConvexResultCallback result{Bullet(move.start), Bullet(move.end)};
        const btTransform from{btQuaternion::getIdentity(), Bullet(move.start) + center};
        const btTransform to{btQuaternion::getIdentity(), Bullet(move.end) + center};
        world.convexSweepTest(&shape, from, to, result);
        return result.hasHit() ? result.m_closestHitFraction : 1;
    }
};

struct bulletBox_t {
    btBoxShape shape;
    btVector3 center;

    explicit bulletBox_t(const bounds_t& box)
        : shape{Bullet((box.maxs - box.mins) * 0.5f)}, center{Bullet((box.maxs + box.mins) * 0.5f)} {}
};

bulletWorld_t& BulletWorld(int brushCount) {
    static std::map<int, std::unique_ptr<bulletWorld_t>> worlds;
    auto& world = worlds[brushCount];
    if (!world) world = std::make_unique<bulletWorld_t>(Scatter_Scene(brushCount, 1));
    return *world;
}

// The engine stops a sweep an eighth of a unit short of the plane it hits, and Bullet at the surface. Where a corner
// of the box meets a turned edge of a brush, the engine's planes stop it early, by up to a unit on these maps. Where
// only one of them hits, the box grown or shrunk by that much must settle it. Bullet's own arithmetic is allowed a
// hundredth of a unit.
constexpr float SURFACE_CLIP_EPSILON = 0.125f;
constexpr float EARLIEST_STOP = 1;
constexpr float BULLET_SLACK = 0.01f;

std::string CompareWithBullet(int brushCount) {
    const outsideMoves_t& outside = OutsideMoves(brushCount);
    bulletWorld_t& bullet = BulletWorld(brushCount);
    const bulletBox_t player{PLAYER};
    const bulletBox_t grown{Bounds_Widened(PLAYER, EARLIEST_STOP)};
    const bulletBox_t shrunk{Bounds_Widened(PLAYER, BULLET_SLACK - SURFACE_CLIP_EPSILON)};
    for (size_t i = 0; i < outside.moves.size(); ++i) {
        const move_t& move = outside.moves[i];
        const trace_t& ours = outside.traces[i];
        const float theirs = bullet.Sweep(move, player.shape, player.center);
        bool agree = true;
        if (ours.fraction < 1 && theirs < 1) {
            const float early = -Vec3_Dot(ours.plane.normal, move.end - move.start) * (theirs - ours.fraction);
            agree = early >= -BULLET_SLACK && early <= EARLIEST_STOP;
        } else if (ours.fraction < 1) {
            agree = bullet.Sweep(move, grown.shape, grown.center) < 1;
        } else if (theirs < 1) {
            agree = bullet.Sweep(move, shrunk.shape, shrunk.center) == 1;
        }
        if (!agree) return Str_Format("move %zu: %g here, %g by Bullet", i, ours.fraction, theirs);
    }
    return {};
}

void BulletSweep(benchmark::State& state) {
    const auto brushCount = static_cast<int>(state.range(0));
    if (const std::string fault = CompareWithBullet(brushCount); !fault.empty())
        return state.SkipWithError(fault.c_str());

    const outsideMoves_t& outside = OutsideMoves(brushCount);
    bulletWorld_t& bullet = BulletWorld(brushCount);
    const bulletBox_t player{PLAYER};
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bullet.Sweep(outside.moves[next], player.shape, player.center));
        next = (next + 1) % outside.moves.size();
    }
}
BENCHMARK(BulletSweep)->Arg(500)->Arg(5000);

}  // namespace

[[gnu::noinline]] void* operator new(size_t size) {
    ++allocations;
    void* const block = std::malloc(size);
    if (!block) throw std::bad_alloc{};
    return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
