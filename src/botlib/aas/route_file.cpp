// The route cache file, "maps/<name>.rcd": the caches of one run, so that the next need not work them out.
#include <algorithm>
#include <optional>
#include <utility>

#include "base/byte_reader.h"
#include "base/text.h"
#include "botlib/aas/route_cache.h"
#include "botlib/aas/routing.h"
#include "botlib/checksum.h"

namespace {

constexpr uint32_t ROUTE_FILE_IDENTIFIER = 0x4352454d;  // "MERC"
constexpr int32_t ROUTE_FILE_VERSION = 2;
// In bytes, 64 MiB. A longer file is left alone without a message.
constexpr int MAX_ROUTE_FILE = 64 << 20;

// Which world the file belongs to.
struct worldStamp_t {
    // All four values must match, or the loader passes over the file in silence and the caches are
    // worked out anew.
    int32_t areaCount;
    int32_t clusterCount;
    int32_t areaCrc;
    int32_t clusterCrc;

    bool operator==(const worldStamp_t&) const = default;
};

// The portal caches come first.
struct route_dump_header_t {
    uint32_t identifier;
    int32_t version;
    worldStamp_t stamp;
    // Portal caches are counted at 0 and area caches at 1, which is also the order of the records.
    int32_t cacheCounts[2];  // by routeCacheType_t
};
static_assert(sizeof(route_dump_header_t) == 32);

// Followed by the times, a gap, and the first steps.
struct aas_route_cache_record_t {
    // Written for the record only; when reading, the type follows from the counts in the header.
    uint32_t type;
    float lastUse;
    uint32_t size;
    int32_t cluster;
    int32_t goalArea;
    vector3_t origin;
    float startTime;
    int32_t travelFlags;
    uint8_t unused[40];
};
// The record is copied as raw bytes, so its layout is the file format. A change in size would
// shift everything that follows it.
static_assert(sizeof(aas_route_cache_record_t) == 80);

using gap_t = uint64_t;

worldStamp_t WorldStamp() {
    return {AAS_AreaCount(), static_cast<int32_t>(aas.clusters.size()), Crc16_Block(Bytes_OfArray(aas.areas)),
            Crc16_Block(Bytes_OfArray(aas.clusters))};
}

std::string FileName() {
    return "maps/" + aas.mapName + ".rcd";
}

void AppendRecord(std::vector<uint8_t>& file, const routeCache_t& cache) {
    // Covers the whole entry: for 100 entries 80 for the record, 200 for the times, 8 for the gap
    // and 100 for the first steps, 388 in all.
    const auto size = static_cast<uint32_t>(AAS_RouteCacheSize(cache.times.size()));
    // The center and the start time of 1 are not used on reading.
    Bytes_AppendRecord(file, aas_route_cache_record_t{cache.type, cache.lastUse, size, cache.cluster, cache.goalArea,
                                                      aas.areas[cache.goalArea].center, 1, cache.travelFlags});
    Bytes_Append(file, Bytes_OfArray(cache.times));
    Bytes_AppendRecord(file, gap_t{});
    Bytes_Append(file, cache.firstSteps);
}

// A first step is checked against its area where it is used.
std::optional<routeCache_t> ReadRecord(ByteReader& file, routeCacheType_t type) {
    const auto record = file.Read<aas_route_cache_record_t>();
    // The area must be checked first, because it serves as an index in the second test. Being a
    // member also proves that the cluster number is a real one, which the lookup below depends on.
    if (!AAS_IsArea(record.goalArea) || AAS_NumberInCluster(record.goalArea, record.cluster) == NOT_A_MEMBER)
        return std::nullopt;

    // The number of entries comes from the loaded world, not from the file, so the arrays have the
    // length that the searches expect.
    const int64_t count = type == CACHE_AREA ? aas.clusters[record.cluster].reachAreaCount : std::ssize(aas.portals);
    const auto times = file.ReadArray<uint16_t>(count);
    file.Skip(sizeof(gap_t));
    const auto firstSteps = file.ReadBytes(count);
    // One check after all reads is enough, as nothing read is used before it. The stored size must
    // also agree with the count.
    if (file.Failed() || record.size != AAS_RouteCacheSize(count)) return std::nullopt;

    return routeCache_t{type,
                        record.cluster,
                        record.goalArea,
                        record.travelFlags,
                        record.lastUse,
                        {times.begin(), times.end()},
                        {firstSteps.begin(), firstSteps.end()}};
}

// None at all when one is wrong.
std::vector<routeCache_t> ReadRecords(ByteReader& file, const route_dump_header_t& header) {
    std::vector<routeCache_t> caches;
    for (const routeCacheType_t type : {CACHE_PORTAL, CACHE_AREA}) {
        for (int i = 0; i < header.cacheCounts[type]; ++i) {
            auto cache = ReadRecord(file, type);
            // The place of each record depends on the ones before it, so after a wrong one the
            // rest cannot be located. The records already read are dropped too.
            if (!cache) return {};
            caches.push_back(std::move(*cache));
        }
    }
    return caches;
}

}  // namespace

void AAS_SaveRouteCache() {
    if (!aas.initialized) return;

    route_dump_header_t header = {ROUTE_FILE_IDENTIFIER, ROUTE_FILE_VERSION, WorldStamp()};
    // Leaves room for the header, which is filled in at the end because the counts are known only
    // after the loop.
    std::vector<uint8_t> bytes(sizeof header);
    for (const routeCacheType_t type : {CACHE_PORTAL, CACHE_AREA}) {
        // Goes through the list once for each type. Within a type the oldest stays first, so
        // loading restores that order.
        for (const routeCache_t& cache : AAS_RouteCaches()) {
            if (cache.type != type) continue;
            AppendRecord(bytes, cache);
            ++header.cacheCounts[type];
        }
    }
    Bytes_Store(bytes.data(), header);

    const std::string name = FileName();
    const File file = bot_services.fileOpen(name.c_str(), FS_MODE_WRITE);
    if (!file) return BotPrint(BOTPRINT_FATAL, "Unable to open file: %s\n", name.c_str());
    // Compares a signed result with an unsigned size by value, so a negative one is not mistaken
    // for a large count.
    if (std::cmp_not_equal(bot_services.fileWrite(bytes, file), bytes.size()))
        return BotPrint(BOTPRINT_ERROR, "couldn't write %s\n", name.c_str());
    BotPrint(BOTPRINT_MESSAGE, "\nroute cache written to %s\n", name.c_str());
    BotPrint(BOTPRINT_MESSAGE, "written %zu bytes of routing cache\n", bytes.size() - sizeof header);
}

// Needs AAS_SetupRouteCaches to have run, since adopting a cache looks it up under its goal area.
// A missing file is no error: caches are then filled when first asked for.
void AAS_LoadRouteCache() {
    const std::string name = FileName();
    const File handle = bot_services.fileOpen(name.c_str(), FS_MODE_READ);
    if (!handle || handle.Length() > MAX_ROUTE_FILE) return;

    std::vector<uint8_t> bytes(handle.Length());
    // Cut to what was really read, so a short read leaves the reader at its end early instead of
    // giving it empty bytes.
    bytes.resize(bot_services.fileRead(bytes, handle));
    ByteReader file{bytes};
    const auto header = file.Read<route_dump_header_t>();

    if (header.identifier != ROUTE_FILE_IDENTIFIER) {
        BotPrint(BOTPRINT_FATAL, "%s is not a route cache dump\n", name.c_str());
    } else if (header.version != ROUTE_FILE_VERSION) {
        BotPrint(BOTPRINT_FATAL, "route cache dump has wrong version %d, should be %d\n", header.version,
                 ROUTE_FILE_VERSION);
    } else if (header.stamp == WorldStamp()) {
        for (routeCache_t& cache : ReadRecords(file, header)) AAS_AdoptRouteCache(std::move(cache));
    }
}
