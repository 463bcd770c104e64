// All that touches minizip.
#include <minizip/unzip.h>

#include <algorithm>

#include "base/print.h"
#include "base/text.h"
#include "filesystem/pak.h"

namespace {

constexpr size_t MAX_MEMBER_NAME = 256;
constexpr uLong METHOD_STORED = 0;

// minizip's own stream functions serve for all but opening, which must go through the platform.
void* OpenStream(void*, const void* path, int) noexcept {
    return Sys_OpenFile(static_cast<const char*>(path), "rb").release();
}

}  // namespace

void zipCloser_t::operator()(void* zip) const {
    unzClose(zip);
}

zipReader_t FS_OpenZip(const std::string& osPath) {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = OpenStream;
    return zipReader_t{unzOpen2_64(osPath.c_str(), &functions)};
}

bool FS_ReadZipDirectory(const zipReader_t& zip, fsPak_t& pak) {
    bool foundAny = false;
    for (int result = unzGoToFirstFile(zip.get()); result == UNZ_OK; result = unzGoToNextFile(zip.get())) {
        char name[MAX_MEMBER_NAME] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;

        if (info.compression_method != METHOD_STORED && info.compression_method != Z_DEFLATED) {
            Com_Printf("^3%s|%s: unsupported compression method %lu\n", pak.baseName.c_str(), name,
                       info.compression_method);
            continue;
        }
        if (info.uncompressed_size != 0) pak.checksums.push_back(static_cast<int32_t>(info.crc));

        const auto length = static_cast<uint32_t>(std::min<uint64_t>(info.uncompressed_size, UINT32_MAX));
        FS_AddPakMember(pak, name, length, static_cast<uint32_t>(unzGetOffset64(zip.get())));
        foundAny = true;
    }
    return foundAny;
}

bool FS_OpenZipMember(const zipReader_t& zip, const fsPakEntry_t& entry) {
    FS_CloseZipMember(zip);
    return unzSetOffset64(zip.get(), entry.dirPos) == UNZ_OK && unzOpenCurrentFile(zip.get()) == UNZ_OK;
}

void FS_CloseZipMember(const zipReader_t& zip) {
    unzCloseCurrentFile(zip.get());
}

int FS_ReadZipMember(const zipReader_t& zip, std::span<uint8_t> buffer) {
    return std::max(unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size())), 0);
}

int FS_TellZipMember(const zipReader_t& zip) {
    return static_cast<int>(unztell64(zip.get()));
}
