/*
 * Streams music from a file into the raw stream, a piece at a time. Starting a track opens the
 * intro and notes the loop name; S_StreamMusic then reads as much as there is room for and moves
 * to the loop file whenever a file ends. An empty `stream` means no music.
 */
#include "sound/music.h"

#include <algorithm>
#include <array>

#include "base/path.h"
#include "base/print.h"
#include "base/text.h"
#include "sound/raw_stream.h"

namespace {

// A whole number of frames in every format.
constexpr size_t READ_BYTES = 30000;

struct {
    std::optional<soundStream_t> stream;
    char loopName[MAX_GAME_PATH] = "";
    bool loopIsFresh = false;  // it has given no frame since it was opened
    std::array<uint8_t, READ_BYTES> buffer;
} music;

void S_OpenMusicStream(const char* name) {
    // Closes the old file before the next is opened. If opening fails, the stream stays empty and
    // the music ends.
    music.stream.reset();
    music.stream = S_OpenSoundStream(name);
    if (!music.stream) return Com_Printf("^3WARNING: couldn't open music file %s\n", name);

    if (music.stream->format.channels != 2 || music.stream->format.rate != NATIVE_SOUND_RATE)
        Com_DevPrintf("^3WARNING: music file %s is not 22k stereo\n", name);
}

// What is queued plays to its end either way.
void OnEndOfFile() {
    // A loop file that gives no frame at all would otherwise be reopened forever by the loop in
    // S_StreamMusic.
    if (music.loopIsFresh) return music.stream.reset();
    S_OpenMusicStream(music.loopName);
    music.loopIsFresh = true;
}

}  // namespace

void S_StartBackgroundTrack(const char* intro, const char* loop) {
    if (!intro) intro = "";
    if (!loop || *loop == '\0') loop = intro;
    Com_DevPrintf("S_StartBackgroundTrack( %s, %s )\n", intro, loop);
    if (*intro == '\0') return S_StopBackgroundTrack();

    Y_strncpyz(music.loopName, loop);
    music.loopIsFresh = false;
    S_OpenMusicStream(intro);
}

void S_StopBackgroundTrack() {
    music.stream.reset();
    S_ClearRawStream();
}

void S_StreamMusic() {
    const float volume = s_mixer.musicVolume->floatValue;
    while (music.stream && volume != 0) {
        const soundFormat_t format = music.stream->format;
        // Room is counted at the device's speed: 4096 frames at 22050 take 8192 from a 44100 file.
        const int64_t frames = int64_t{S_RawRoom()} * format.rate / SNDDMA_Output().speed;
        if (frames <= 0) return;

        const auto piece = std::span{music.buffer}.first(std::min<size_t>(frames * format.BytesPerFrame(), READ_BYTES));
        const int size = S_ReadSoundStream(*music.stream, piece);
        // Less than one frame counts as the end of the file.
        if (size < format.BytesPerFrame()) {
            OnEndOfFile();
        } else {
            music.loopIsFresh = false;
            S_RawSamples(piece.first(size), format, volume);
        }
    }
}

const char* S_BackgroundTrack() {
    return music.stream ? music.loopName : nullptr;
}
