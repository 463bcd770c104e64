#include "sound/sample_pool.h"

#include <memory>
#include <new>
#include <vector>

#include "base/error.h"
#include "base/print.h"
#include "sound/codec.h"
#include "sound/state.h"

namespace {

// What a chunk counts for in the figures that users see, its bookkeeping included.
constexpr size_t CHUNK_BYTES = 2064;

struct {
    std::unique_ptr<soundChunk_t[]> chunks;
    size_t count = 0;
    std::vector<soundChunk_t*> free;
} pool;

// The same setting holds the same seconds of sound at every rate.
size_t WantedChunks() {
    constexpr size_t CHUNKS_PER_GROUP = 128;
    constexpr size_t GROUPS_PER_MEG = 12;
    const size_t megs = Cvar_GetInteger("com_soundMegs", "8", CVAR_ARCHIVE | CVAR_LATCHED, "1", "512")->intValue;
    return CHUNKS_PER_GROUP * (megs * SNDDMA_Output().speed * GROUPS_PER_MEG / NATIVE_SOUND_RATE);
}

}  // namespace

void S_InitSampleMemory() {
    if (const size_t count = WantedChunks(); count != pool.count) {
        S_FreeSampleMemory();
        pool.chunks.reset(new (std::nothrow) soundChunk_t[count]);
        if (!pool.chunks) Com_Error(ERROR_FATAL, "Error allocating %zu bytes for sound buffer", count * CHUNK_BYTES);
        pool.count = count;
    }

    // The first chunk is taken first, so that a sound's samples tend to lie in order.
    pool.free.clear();
    for (size_t i = pool.count; i-- > 0;) pool.free.push_back(&pool.chunks[i]);
    Com_Printf("Sound memory manager started\n");
}

void S_FreeSampleMemory() {
    pool = {};
}

size_t S_TotalChunks() {
    return pool.count;
}

size_t S_FreeChunks() {
    return pool.free.size();
}

soundChunk_t* S_TakeChunk() {
    soundChunk_t* chunk = pool.free.back();
    pool.free.pop_back();
    return chunk;
}

void S_ReleaseChunk(soundChunk_t* chunk) {
    pool.free.push_back(chunk);
}

void S_PrintSampleMemory() {
    Com_Printf("%zu bytes free sound buffer memory, %zu total used\n", S_FreeChunks() * CHUNK_BYTES,
               (S_TotalChunks() - S_FreeChunks()) * CHUNK_BYTES);
}
