// Reading and writing the area file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "botlib/aas/layout.h"

// Replaces the world's lumps. It must have been made for the map whose checksum the library variable sv_mapChecksum
// holds. After a failure, which is printed, no world is loaded.
botlib_error_t AAS_ReadAreaFile(const char* name);
botlib_error_t AAS_ReadAreaBytes(std::span<const uint8_t> bytes, const char* name);

// Whether all of it reached the disk.
bool AAS_WriteAreaFile(const char* name);

void AAS_FreeAreaData();

// Drops all faces but ladders.
void AAS_StripAreaGeometry();

// Names the first index or number of the world that is out of its range; null when all are sound.
const char* AAS_FindDamage();

// Hides or reveals all behind the version.
void AAS_ScrambleHeader(aas_file_header_t& header);

template <template <class> class List>
std::vector<uint8_t> AAS_Serialize(const aasLumps_t<List>& lumps, int32_t version, int32_t mapChecksum) {
    aas_file_header_t header = {AAS_IDENTIFIER, version, mapChecksum};
    std::vector<uint8_t> file(sizeof header);
    auto entry = header.lumps.begin();
    AAS_ForEachLump(lumps, [&](const auto& list) {
        *entry++ = {static_cast<int32_t>(file.size()), static_cast<int32_t>(Bytes_OfArray(list).size())};
        Bytes_Append(file, Bytes_OfArray(list));
    });

    if (version == AAS_VERSION_SCRAMBLED) AAS_ScrambleHeader(header);
    Bytes_Store(file.data(), header);
    return file;
}
