// Playing RoQ files: the handles, the chunks of their files, and the pictures and sound that come of them.
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/print.h"
#include "base/scalar.h"
#include "base/text.h"
#include "client/cinematics/handles.h"
#include "client/console/console.h"
#include "client/modules/modules.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/command_buffer.h"
#include "common/cvar.h"
#include "sound/sound.h"

// Plays RoQ files by reading them chunk by chunk into one shared decoder. CIN_PlayCinematic claims
// a free record and reads the first headers; CIN_RunCinematic then works out how many pictures the
// clock demands and calls ChunkStep until they are decoded. Chunk handlers report an end or an
// error only through the video's status, and CIN_RunCinematic acts on it once the loop is over.
// `cin.current` names the video whose data the decoder holds, and a video that finds another there
// has to start its file again.
cinematics_t cin;

namespace {

constexpr int FILE_HEADER_BYTES = 8;
// The file's header and the first chunk's header come in one read, because ChunkStep expects the
// header of its chunk to be known already.
constexpr int FIRST_READ_BYTES = FILE_HEADER_BYTES + ROQ_HEADER_BYTES;
constexpr int MAX_NAME_LENGTH = 259;
constexpr int SMALL_TEXTURE_SIDE = 256;
constexpr int LONGEST_SURFACE_PAUSE_MSEC = 100;  // a video on a surface that was not seen for longer waits for it
constexpr int SOUND_LEAD_MSEC = 333;
constexpr int MSEC_PER_FRAME_DIVISOR = 100;  // frames = msec * 3 / 100

// Holds the largest allowed body plus the header behind it. All videos share it, so a body is
// valid only until the next read.
std::array<uint8_t, ROQ_LARGEST_CHUNK + ROQ_HEADER_BYTES> chunkBuffer;
std::array<int16_t, 2 * ROQ_LARGEST_CHUNK> sampleBuffer;

// Works by address, so the record must be an element of `cin.videos` and not a copy.
int HandleOf(const cinematic_t& video) {
    return static_cast<int>(&video - cin.videos.data());
}

// Both kinds of slash count as a directory: `intro.roq` becomes `video/intro.roq`,
// `maps/intro.roq` stays. CIN_PlayCinematic compares this final form to find a video that already
// plays.
std::string FileNameOf(const char* name) {
    std::string fileName = std::strpbrk(name, "/\\") ? name : Str_Format("video/%s", name);
    if (fileName.size() > MAX_NAME_LENGTH) fileName.resize(MAX_NAME_LENGTH);
    return fileName;
}

roqChunkHeader_t NextHeader(std::span<const uint8_t, ROQ_HEADER_BYTES> bytes) {
    roqChunkHeader_t header = RoQ_ReadHeader(bytes);
    // Their bodies are the chunks that follow.
    if (header.type == ROQ_EMPTY || header.type == ROQ_PACKET) header.size = 0;
    return header;
}

bool ReadFirstChunkHeader(cinematic_t& video, std::span<uint8_t, FIRST_READ_BYTES> bytes) {
    return FS_Read(bytes, video.file) == FIRST_READ_BYTES &&
           RoQ_ReadHeader(bytes.first<ROQ_HEADER_BYTES>()).type == ROQ_SIGNATURE;
}

// Leaves `currentFrame` alone, so a restarted video still counts as having shown a picture. The
// count of -1 makes the next info chunk set up the decoder again.
void Start(cinematic_t& video, std::span<const uint8_t, FIRST_READ_BYTES> bytes) {
    video.startTime = video.lastTime = cin_clock();
    video.position = FIRST_READ_BYTES;
    video.decodedFrames = -1;
    video.packetChunks = 0;
    // The rate is stored low byte first: the bytes 30 and 0 give 30.
    const int frameRate = bytes[6] | bytes[7] << 8;
    video.frameRate = frameRate == 0 ? ROQ_FRAMES_PER_SECOND : frameRate;
    video.chunk = NextHeader(bytes.subspan<FILE_HEADER_BYTES, ROQ_HEADER_BYTES>());
}

void Shutdown(cinematic_t& video) {
    Com_DevPrintf("finished cinematic\n");
    // Handle and flag are taken first, since clearing the record wipes the flags and frees the
    // handle.
    const int handle = HandleOf(video);
    const bool system = video.Has(CIN_SYSTEM);
    video = {};
    if (cin.current == handle) cin.current = -1;
    if (!system) return;

    if (cin.fullscreen == handle) cin.fullscreen = -1;
    // A connection that began meanwhile stays.
    if (cls.state != CONN_CINEMATIC) return;
    cls.state = CONN_DISCONNECTED;
    const std::string next = Cvar_GetStringValue("nextmap");
    if (!next.empty()) {
        Cbuf_AddText((next + "\n").c_str());
        // Emptied once its command is queued, so that the next cinematic to end does not run it
        // again.
        Cvar_Set("nextmap", "");
    }
}

// Starts the file over. A file that cannot be read again ends the video.
void Reset(cinematic_t& video) {
    std::array<uint8_t, FIRST_READ_BYTES> bytes;
    video.file = FS_FOpenFileRead(video.fileName.c_str(), true);
    if (!video.file || !ReadFirstChunkHeader(video, bytes)) {
        video.status = CIN_STATUS_EOF;
        return;
    }
    Start(video, bytes);
    video.status = CIN_STATUS_LOOPED;
}

// A video that never showed a picture neither holds nor loops.
void ReachEnd(cinematic_t& video) {
    // Holding wins over looping when both flags are set.
    if (video.currentFrame < 0) {
        video.status = CIN_STATUS_EOF;
    } else if (video.Has(CIN_HOLD)) {
        video.status = CIN_STATUS_IDLE;
    } else if (video.Has(CIN_LOOP)) {
        Reset(video);
    } else {
        video.status = CIN_STATUS_EOF;
    }
}

// Only marks the video. The record stays intact for the callers further up until CIN_RunCinematic
// shuts it down.
void Refuse(cinematic_t& video, const char* reason) {
    Com_DevPrintf("cinematic %s: %s\n", video.fileName.c_str(), reason);
    video.status = CIN_STATUS_EOF;
}

void TakeInfo(cinematic_t& video, std::span<const uint8_t> body) {
    if (video.decodedFrames == -1) {
        if (!RoQ_SetSize(cin.decoder, body)) return Refuse(video, "the picture's size is not allowed");
        video.frameWidth = video.drawWidth = cin.decoder.width;
        video.frameHeight = video.drawHeight = cin.decoder.height;

        const video_config_t& config = cls.display.config;
        if (config.hardware_type == HARDWARE_SMALL_TEXTURES || config.max_texture_size <= SMALL_TEXTURE_SIDE) {
            // Only the drawn size shrinks, each side by itself: a picture of 512 x 256 is decoded
            // in full and drawn from 256 x 256.
            video.drawWidth = std::min(video.drawWidth, SMALL_TEXTURE_SIDE);
            video.drawHeight = std::min(video.drawHeight, SMALL_TEXTURE_SIDE);
            if (video.frameWidth != SMALL_TEXTURE_SIDE || video.frameHeight != SMALL_TEXTURE_SIDE)
                Com_Printf("HACK: approxmimating cinematic for Rage Pro or Voodoo\n");
        }
        // Playback time counts from here and not from the opening of the file. CIN_RunCinematic
        // notices the new start and works out the due frames again.
        video.startTime = video.lastTime = cin_clock();
    }
    if (video.decodedFrames != 1) video.decodedFrames = 0;
}

void TakeFrame(cinematic_t& video, std::span<const uint8_t> body, uint16_t argument) {
    if (video.decodedFrames < 0) return Refuse(video, "a picture comes before the size");
    if (!RoQ_DecodeFrame(cin.decoder, body, argument, video.decodedFrames))
        return Refuse(video, "a picture does not fit its chunk or its frame");

    // The decoder's two pictures take turns: pictures 0, 1 and 2 land in buffers 0, 1 and 0.
    video.currentFrame = video.decodedFrames % 2;
    ++video.decodedFrames;
    video.dirty = true;
}

void TakeSound(cinematic_t& video, std::span<const uint8_t> body, uint16_t argument, bool stereo) {
    if (video.Has(CIN_SILENT)) return;
    // Stereo sound ahead of the first info chunk belongs to a fresh start, so what is left in the
    // raw stream is dropped first.
    if (stereo && video.decodedFrames == -1) {
        S_Front_Update(SOUND_LEAD_MSEC);
        S_Front_RestartRawStream();
    }
    const std::span samples = RoQ_DecodeSound(body, argument, stereo, sampleBuffer);
    S_Front_RawSamples({reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()}, ROQ_SOUND_RATE,
                       sizeof(int16_t), 2, Cvar_GetFloatValue("s_volume"));
}

void HandleChunk(cinematic_t& video, const roqChunkHeader_t& chunk, std::span<const uint8_t> body) {
    switch (chunk.type) {
    case ROQ_INFO: TakeInfo(video, body); break;
    case ROQ_CODEBOOK:
        if (!RoQ_ReadCodebook(cin.decoder, body, chunk.argument)) Refuse(video, "a codebook is cut short");
        break;
    case ROQ_VQ_FRAME: TakeFrame(video, body, chunk.argument); break;
    case ROQ_IGNORED:
    case ROQ_EMPTY: break;
    case ROQ_SOUND_MONO: TakeSound(video, body, chunk.argument, false); break;
    case ROQ_SOUND_STEREO: TakeSound(video, body, chunk.argument, true); break;
    // With an argument of 3, ChunkStep goes round three more times before it returns.
    case ROQ_PACKET: video.packetChunks = chunk.argument; break;
    default: Refuse(video, "a chunk is of an unknown type"); break;
    }
}

// Reads the chunk's body with the next chunk's header, and handles the chunk; the chunks of a packet follow at once.
// Every chunk that lies whole in the file is handled.
void ChunkStep(cinematic_t& video) {
    do {
        if (video.position >= video.fileLength) return ReachEnd(video);

        const roqChunkHeader_t chunk = video.chunk;
        // Must come before the span is taken, which would otherwise reach past the buffer. This
        // also covers the first chunk, whose header Start read without a check of its size.
        if (chunk.size > ROQ_LARGEST_CHUNK) return Refuse(video, "a chunk is too large");
        const auto wanted = std::span{chunkBuffer}.first(chunk.size + ROQ_HEADER_BYTES);
        const int read = FS_Read(wanted, video.file);
        if (read < static_cast<int>(chunk.size)) return Refuse(video, "a chunk is cut short");
        video.position += read;

        // Counted before the chunk is handled, because a packet chunk sets a new count that must
        // not lose one at once.
        if (video.packetChunks > 0) --video.packetChunks;
        HandleChunk(video, chunk, wanted.first(chunk.size));
        if (video.status != CIN_STATUS_PLAY) return;
        // The body was whole but no full header follows, so this was the last chunk. Moving the
        // position to the end lets the next step finish the video.
        if (read < static_cast<int>(wanted.size())) {
            video.position = video.fileLength;
            return;
        }

        video.chunk = NextHeader(wanted.last<ROQ_HEADER_BYTES>());
        // Such a header counts as the regular end and not as an error, so the video can still hold
        // or loop.
        if (video.chunk.type == ROQ_SIGNATURE || video.chunk.size > ROQ_LARGEST_CHUNK) {
            Com_DevPrintf("cinematic %s: a chunk of %u bytes or of type 0x%x ends it\n", video.fileName.c_str(),
                          video.chunk.size, video.chunk.type);
            return ReachEnd(video);
        }
    } while (video.packetChunks > 0);
}

// The frames due by now, ROQ_FRAMES_PER_SECOND after the start.
int DueFrames(const cinematic_t& video) {
    // 33 milliseconds give 99 / 100, no frame yet; 34 give the first, and 1000 give 30. The file's
    // own rate plays no part.
    return Math_WrapSubtract(cin_clock(), video.startTime) * 3 / MSEC_PER_FRAME_DIVISOR;
}

}  // namespace

cinematic_t* CIN_Video(int handle) {
    // A free handle in range still yields its record, so callers have to look at `fileName` as
    // well.
    return handle >= 0 && handle < MAX_CINEMATICS ? &cin.videos[handle] : nullptr;
}

std::span<const uint8_t> CIN_Picture(const cinematic_t& video) {
    if (video.currentFrame < 0) return {};
    const size_t bytes = size_t{static_cast<unsigned>(video.frameWidth)} * video.frameHeight * RGBA_BYTES;
    // The span points into the shared decoder; later decoding or the start of another video
    // overwrites it.
    return std::span{cin.decoder.frames[video.currentFrame]}.first(bytes);
}

int CIN_PlayCinematic(const char* name, int x, int y, int width, int height, int flags) {
    const std::string fileName = FileNameOf(name);
    if (!(flags & CIN_SYSTEM)) {
        // A shared video keeps its first rectangle and flags; those of this call are ignored.
        for (int handle = 0; handle < MAX_CINEMATICS; ++handle)
            if (cin.videos[handle].fileName == fileName) return handle;
    }

    Com_DevPrintf("CIN_PlayCinematic( %s )\n", name);
    const auto free = std::find_if(cin.videos.begin(), cin.videos.end(), [](auto& v) { return v.fileName.empty(); });
    if (free == cin.videos.end()) Com_Error(ERROR_DROP, "CIN_HandleForVideo: none free");
    // The decoder's pictures are wiped next, so whichever video used it must restart at its next
    // advance, even if this one fails to open.
    cin.current = -1;
    for (auto& frame : cin.decoder.frames) frame.fill(0);

    cinematic_t& video = *free;
    video = {};
    video.file = FS_FOpenFileRead(fileName.c_str(), true);
    video.fileLength = video.file.Length();
    if (video.fileLength < 1) {
        Com_DevPrintf("play(%s), ROQSize<=0\n", fileName.c_str());
        video = {};
        return -1;
    }
    // From here on the handle counts as taken, so a failure below has to clear the whole record.
    video.fileName = fileName;
    video.x = x, video.y = y, video.width = width, video.height = height;
    video.dirty = true;
    video.flags = flags;
    if (video.Has(CIN_SYSTEM)) {
        CL_CallUI(UI_SET_ACTIVE_MENU, MENU_NONE);
    } else {
        video.playOnWalls = cl_vars.inGameVideo->intValue;
    }

    std::array<uint8_t, FIRST_READ_BYTES> bytes;
    if (!ReadFirstChunkHeader(video, bytes)) {
        Com_DevPrintf("cinematic %s: the header is no RoQ header\n", fileName.c_str());
        video = {};
        return -1;
    }
    Start(video, bytes);
    video.status = CIN_STATUS_PLAY;
    cin.current = HandleOf(video);
    Com_DevPrintf("trFMV::play(), playing %s\n", fileName.c_str());

    // Set only after the last way to fail, so a bad file leaves the connection state as it was.
    if (video.Has(CIN_SYSTEM)) cls.state = CONN_CINEMATIC;
    Con_Close();
    if (!video.Has(CIN_SILENT)) S_Front_RestartRawStream();
    return cin.current;
}

cinStatus_t CIN_RunCinematic(int handle) {
    cinematic_t* const found = CIN_Video(handle);
    if (!found || found->status == CIN_STATUS_EOF) return CIN_STATUS_EOF;
    cinematic_t& video = *found;
    if (video.fileName.empty()) return video.status;

    // The restart leaves the status at CIN_STATUS_LOOPED, so this advance decodes nothing and
    // pictures come from the next one on.
    if (cin.current != handle) {
        cin.current = handle;
        Reset(video);
    }
    if (video.playOnWalls < -1) return video.status;
    if ((video.Has(CIN_SYSTEM) && cls.state != CONN_CINEMATIC) || video.status == CIN_STATUS_IDLE) return video.status;

    const int now = cin_clock();
    const int pause = Math_WrapSubtract(now, video.lastTime);
    // Moving the start by the pause keeps the due count: with start 1000, last advance 2000 and
    // now 7000, the start becomes 6000 and 30 frames are due, as before.
    if (video.Has(CIN_SHADER) && std::abs(pause) > LONGEST_SURFACE_PAUSE_MSEC)
        video.startTime = Math_WrapAdd(video.startTime, pause);

    int due = DueFrames(video);
    for (int start = video.startTime; video.decodedFrames < due && video.status == CIN_STATUS_PLAY;) {
        ChunkStep(video);
        if (start != video.startTime) {
            start = video.startTime;
            due = DueFrames(video);
        }
    }

    video.lastTime = now;
    if (video.status == CIN_STATUS_LOOPED) video.status = CIN_STATUS_PLAY;
    // Shutdown resets the record, so the advance in which a video ends returns CIN_STATUS_IDLE.
    if (video.status == CIN_STATUS_EOF) Shutdown(video);
    return video.status;
}

cinStatus_t CIN_StopCinematic(int handle) {
    cinematic_t* const video = CIN_Video(handle);
    if (!video || video->status == CIN_STATUS_EOF || video->fileName.empty()) return CIN_STATUS_EOF;

    Com_DevPrintf("trFMV::stop(), closing %s\n", video->fileName.c_str());
    // Stopping takes the same path as a natural end, so a full-screen video that is stopped also
    // runs `nextmap`.
    Shutdown(*video);
    return CIN_STATUS_EOF;
}

void CIN_CloseAllVideos() {
    for (int handle = 0; handle < MAX_CINEMATICS; ++handle) CIN_StopCinematic(handle);
}
