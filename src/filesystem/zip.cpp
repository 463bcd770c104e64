// minizip reads the directory and finds a member's data. The data itself goes straight from the file through zlib:
// minizip would also sum up a CRC that nobody asks for, at half the cost of inflating.
#include <minizip/unzip.h>

#include <algorithm>
#include <optional>

#include "base/print.h"
#include "base/text.h"
#include "filesystem/pak.h"

namespace {

// Names are read with room for 255 characters into a zeroed buffer. minizip adds no terminator to
// a name that fills its space, so the last zero must stay; longer names are cut.
constexpr size_t MAX_MEMBER_NAME = 256;
constexpr size_t INPUT_BUFFER_SIZE = 0x10000;
constexpr uLong METHOD_STORED = 0;

// It must not move: zlib's state points back at it.
struct openMember_t {
    uint64_t storedLeft = 0;
    uint32_t length = 0;
    uint32_t position = 0;
    std::vector<uint8_t> input;  // empty for a member that is only stored
    z_stream inflater = {};

    // A stored member never sets up the inflater. Its state is still null then, and inflateEnd
    // returns an error without doing anything.
    ~openMember_t() { inflateEnd(&inflater); }
};

}  // namespace

struct openZip_t {
    unzFile directory = nullptr;
    zlib_filefunc64_def functions = {};
    FILE* stream = nullptr;  // minizip's
    std::optional<openMember_t> member;
};

namespace {

// minizip's own stream functions serve for all but opening, which must go through the platform.
void* OpenStream(void* zip, const void* path, int) noexcept {
    // The stream is released to minizip, which closes it in unzClose. The pointer kept here is
    // borrowed, for reading members directly.
    return static_cast<openZip_t*>(zip)->stream = Sys_OpenFile(static_cast<const char*>(path), "rb").release();
}

size_t ReadStored(openZip_t& zip, std::span<uint8_t> buffer) {
    // The limit counts bytes as they lie in the archive, compressed or not, and keeps a read from
    // running into the next member. ReadDeflated refills its input through here as well.
    const size_t count =
        std::fread(buffer.data(), 1, std::min<uint64_t>(buffer.size(), zip.member->storedLeft), zip.stream);
    zip.member->storedLeft -= count;
    return count;
}

size_t ReadDeflated(openZip_t& zip, std::span<uint8_t> buffer) {
    z_stream& inflater = zip.member->inflater;
    inflater.next_out = buffer.data();
    inflater.avail_out = static_cast<uInt>(buffer.size());
    do {
        // zlib keeps pointing into the input between calls, so the buffer is refilled only when it
        // is used up. When the archive has no more bytes, inflate soon makes no progress and
        // returns something other than Z_OK, which ends the loop with a short count.
        if (inflater.avail_in == 0) {
            inflater.next_in = zip.member->input.data();
            inflater.avail_in = static_cast<uInt>(ReadStored(zip, zip.member->input));
        }
    } while (inflate(&inflater, Z_SYNC_FLUSH) == Z_OK && inflater.avail_out > 0);
    return buffer.size() - inflater.avail_out;
}

}  // namespace

void zipCloser_t::operator()(openZip_t* zip) const {
    // The directory goes first, because closing it calls stream functions that were given this
    // object as their opaque pointer. After a failed open it is null, which unzClose merely
    // rejects.
    unzClose(zip->directory);
    delete zip;
}

zipReader_t FS_OpenZip(const std::string& osPath) {
    zipReader_t zip{new openZip_t};
    fill_fopen64_filefunc(&zip->functions);
    zip->functions.zopen64_file = OpenStream;
    // The object lives on the heap, so this address stays right when the reader that owns it is
    // moved.
    zip->functions.opaque = zip.get();
    zip->directory = unzOpen2_64(osPath.c_str(), &zip->functions);
    return zip->directory ? std::move(zip) : nullptr;
}

bool FS_ReadZipDirectory(const zipReader_t& zip, fsPak_t& pak) {
    bool foundAny = false;
    for (int result = unzGoToFirstFile(zip->directory); result == UNZ_OK; result = unzGoToNextFile(zip->directory)) {
        char name[MAX_MEMBER_NAME] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip->directory, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;

        if (info.compression_method != METHOD_STORED && info.compression_method != Z_DEFLATED) {
            Com_Printf("^3%s|%s: unsupported compression method %lu\n", pak.baseName.c_str(), name,
                       info.compression_method);
            continue;
        }
        // Members without content, such as folder entries, add no checksum. The others add theirs
        // in directory order.
        if (info.uncompressed_size != 0) pak.checksums.push_back(static_cast<int32_t>(info.crc));

        // Lengths are held in 32 bits, so a member of 5 GiB is listed with 4294967295 bytes.
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(info.uncompressed_size, UINT32_MAX));
        // The offset is that of the member's directory entry, not of its data; FS_OpenZipMember
        // returns to it with unzSetOffset64.
        FS_AddPakMember(pak, name, length, static_cast<uint32_t>(unzGetOffset64(zip->directory)));
        foundAny = true;
    }
    return foundAny;
}

bool FS_OpenZipMember(const zipReader_t& zip, const fsPakEntry_t& entry) {
    // All members share one stream and its position, so only one can be open at a time.
    FS_CloseZipMember(zip);

    unz_file_info64 info;
    // The last call opens the member raw, so minizip prepares no inflater of its own and is used
    // just to locate the data.
    if (unzSetOffset64(zip->directory, entry.dirPos) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip->directory, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile2(zip->directory, nullptr, nullptr, true) != UNZ_OK) {
        return false;
    }
    // The position can be asked for only while minizip has the member open. The seek below then
    // puts the shared stream there, and the reads go on from that point.
    const ZPOS64_T start = unzGetCurrentFileZStreamPos64(zip->directory);
    unzCloseCurrentFile(zip->directory);
    if (zip->functions.zseek64_file(zip.get(), zip->stream, start, ZLIB_FILEFUNC_SEEK_SET) != 0) return false;

    openMember_t& member = zip->member.emplace();
    member.storedLeft = info.compressed_size;
    member.length = entry.length;
    if (info.compression_method == METHOD_STORED) return true;

    // An empty input marks a stored member, so a deflated one gets at least one byte. 300
    // compressed bytes give a buffer of 300, and 1000000 give 65536.
    member.input.resize(std::clamp<uint64_t>(member.storedLeft, 1, INPUT_BUFFER_SIZE));
    // Negative window bits mean bare deflate data, which is how a zip holds it, without zlib's
    // header and trailer.
    return inflateInit2(&member.inflater, -MAX_WBITS) == Z_OK;
}

void FS_CloseZipMember(const zipReader_t& zip) {
    zip->member.reset();
}

int FS_ReadZipMember(const zipReader_t& zip, std::span<uint8_t> buffer) {
    if (!zip->member) return 0;

    openMember_t& member = *zip->member;
    // The position never passes the length, so the difference cannot wrap. At 90 of 100 bytes, a
    // buffer of 64 is cut to 10.
    buffer = buffer.first(std::min<size_t>(buffer.size(), member.length - member.position));
    // Zero can mean the end or data that cannot be read further; the caller has to compare lengths
    // to tell them apart.
    const auto count = static_cast<int>(member.input.empty() ? ReadStored(*zip, buffer) : ReadDeflated(*zip, buffer));
    member.position += count;
    return count;
}

int FS_TellZipMember(const zipReader_t& zip) {
    return zip->member ? static_cast<int>(zip->member->position) : 0;
}

std::optional<std::string> FS_FindDamagedZipMember(const zipReader_t& zip) {
    struct member_t {
        std::string name;
        unz_file_info64 info;
        uint32_t dirPos;
    };
    // Opening a member loses minizip's count of the directory's entries, so the whole directory is read first.
    std::vector<member_t> members;
    int result = unzGoToFirstFile(zip->directory);
    for (; result == UNZ_OK; result = unzGoToNextFile(zip->directory)) {
        char name[MAX_MEMBER_NAME] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip->directory, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return "its directory";
        if (info.compression_method != METHOD_STORED && info.compression_method != Z_DEFLATED) continue;
        // A member this long does not fit the 32-bit length of an entry and could not be read to
        // its end, so it is reported.
        if (info.uncompressed_size > UINT32_MAX) return name;
        members.push_back({name, info, static_cast<uint32_t>(unzGetOffset64(zip->directory))});
    }
    // Any stop but the regular end of the list means that the directory itself could not be
    // followed.
    if (result != UNZ_END_OF_LIST_OF_FILE) return "its directory";

    std::vector<uint8_t> buffer(INPUT_BUFFER_SIZE);
    for (const auto& [name, info, dirPos] : members) {
        if (!FS_OpenZipMember(zip, {.length = static_cast<uint32_t>(info.uncompressed_size), .dirPos = dirPos}))
            return name;
        uLong crc = crc32(0, nullptr, 0);
        uint64_t length = 0;
        for (int count; (count = FS_ReadZipMember(zip, buffer)) > 0; length += static_cast<uint64_t>(count))
            crc = crc32(crc, buffer.data(), static_cast<uInt>(count));
        FS_CloseZipMember(zip);
        // The length shows data that broke off or ended early, and the sum shows bytes that
        // differ. The first member that fails either test is named, and the rest are not read.
        if (length != info.uncompressed_size || crc != info.crc) return name;
    }
    return std::nullopt;
}
