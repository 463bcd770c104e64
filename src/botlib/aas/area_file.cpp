/*
 * Loads the bots' area data from a file into the shared `aas` and writes it back. Reading drops
 * the old data, checks identifier, version and map checksum, copies the lumps and then looks for
 * damage. A refusal on the way prints its message and frees what was read, so `loaded` is set only
 * after all checks have passed.
 */
#include "botlib/aas/area_file.h"

#include <cstddef>
#include <utility>

#include "base/byte_reader.h"
#include "base/text.h"
#include "botlib/aas/world.h"
#include "botlib/variables.h"

namespace {

// 268,435,456 bytes; a longer file is refused before a buffer is allocated for it.
constexpr int MAX_AREA_FILE = 256 << 20;
constexpr uint8_t SCRAMBLE_MULTIPLIER = 77;

botlib_error_t Refuse(botlib_error_t error, const char* message) {
    BotPrint(BOTPRINT_FATAL, "%s\n", message);
    AAS_FreeAreaData();
    return error;
}

bool ReadLumps(ByteReader& file, const aas_file_header_t& header) {
    int64_t position = sizeof header;
    auto entry = header.lumps.begin();
    AAS_ForEachLump(aas, [&]<class Record>(botVector_t<Record>& list) {
        // Taken before an empty lump is skipped, or the later lists would get their neighbours'
        // entries.
        const auto [offset, length] = *entry++;
        if (length == 0) return;
        // Just a warning, because each lump is fetched by its own offset.
        if (offset != position) BotPrint(BOTPRINT_WARNING, "AAS file not sequentially read\n");

        const RecordView<Record> records{file.BytesAt(offset, length)};
        list.assign(records.begin(), records.end());
        position = int64_t{offset} + length;
    });

    // A file whose geometry was stripped may have no vertex left for its edge 0 to name.
    if (aas.vertices.empty()) aas.vertices.emplace_back();
    return !file.Failed();
}

}  // namespace

// The mask depends on the position alone (0, 77, 154, 231, then 308 - 256 = 52), so a second call
// restores the header. What lies before `mapChecksum` is left as it is.
void AAS_ScrambleHeader(aas_file_header_t& header) {
    uint8_t mask = 0;
    for (uint8_t& byte : Bytes_OfWritableRecord(header).subspan(offsetof(aas_file_header_t, mapChecksum))) {
        byte ^= mask;
        mask += SCRAMBLE_MULTIPLIER;
    }
}

void AAS_FreeAreaData() {
    // The assignment goes through the base, so it empties the lists and leaves the other members
    // of `aas` alone.
    static_cast<aasLumps_t<botVector_t>&>(aas) = {};
    aas.loaded = aas.initialized = aas.needsSaving = false;
}

botlib_error_t AAS_ReadAreaBytes(std::span<const uint8_t> bytes, const char* name) {
    AAS_FreeAreaData();
    ByteReader file{bytes};
    auto header = file.Read<aas_file_header_t>();
    if (header.identifier != AAS_IDENTIFIER)
        return Refuse(BOTLIB_ERR_AASIDENT, Str_FormatTemp("%s is not an AAS file", name));
    if (header.version != AAS_VERSION_PLAIN && header.version != AAS_VERSION_SCRAMBLED) {
        return Refuse(BOTLIB_ERR_AASVERSION,
                      Str_FormatTemp("aas file %s is version %i, not %i", name, header.version, AAS_VERSION_SCRAMBLED));
    }

    if (header.version == AAS_VERSION_SCRAMBLED) AAS_ScrambleHeader(header);
    // Str_ToInt wraps, so a checksum written as an unsigned number above INT32_MAX still yields
    // the same 32 bits.
    aas.mapChecksum = Str_ToInt(BotLibVarText("sv_mapChecksum"));
    if (header.mapChecksum != aas.mapChecksum)
        return Refuse(BOTLIB_ERR_AASVERSION, Str_FormatTemp("aas file %s is out of date", name));

    if (!ReadLumps(file, header)) return Refuse(BOTLIB_ERR_AASLUMP, "can't seek to aas lump");
    if (const char* damage = AAS_FindDamage())
        return Refuse(BOTLIB_ERR_AASLUMP, Str_FormatTemp("aas file %s has %s", name, damage));

    aas.loaded = true;
    return BOTLIB_ERR_NONE;
}

botlib_error_t AAS_ReadAreaFile(const char* name) {
    BotPrint(BOTPRINT_MESSAGE, "trying to load %s\n", name);
    const File file = bot_services.fileOpen(name, FS_MODE_READ);
    if (!file || file.Length() > MAX_AREA_FILE)
        return Refuse(BOTLIB_ERR_AASOPEN, Str_FormatTemp("can't open %s", name));

    std::vector<uint8_t> bytes(file.Length());
    // Shrinks to the bytes that were read, so a short read is parsed as a shorter file.
    bytes.resize(bot_services.fileRead(bytes, file));
    return AAS_ReadAreaBytes(bytes, name);
}

bool AAS_WriteAreaFile(const char* name) {
    BotPrint(BOTPRINT_MESSAGE, "writing %s\n", name);
    const File file = bot_services.fileOpen(name, FS_MODE_WRITE);
    if (!file) {
        BotPrint(BOTPRINT_ERROR, "error opening %s\n", name);
        return false;
    }

    // Seeking flushes, and so tells of a full disk.
    const std::vector<uint8_t> bytes = AAS_Serialize(aas, AAS_VERSION_SCRAMBLED, aas.mapChecksum);
    // cmp_equal compares by value, so a negative count can't match the size. The seek is tried
    // only after a complete write.
    return std::cmp_equal(bot_services.fileWrite(bytes, file), bytes.size()) &&
           bot_services.fileSeek(file, 0, FS_ORIGIN_START) == 0;
}
