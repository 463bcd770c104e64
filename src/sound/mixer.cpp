// The mixer's life and its clock. Each update paints the time just ahead of the device anew, so that a sound which
// starts now is heard at once, however far the last update had mixed.
#include <algorithm>

#include "base/print.h"
#include "base/scalar.h"
#include "common/events.h"
#include "common/state.h"
#include "sound/entities.h"
#include "sound/music.h"
#include "sound/operations.h"
#include "sound/output.h"
#include "sound/raw_stream.h"

namespace {

// Assigning {} starts it over. The -1 matches no sound time, so the next update is sure to mix.
struct mixerClock_t {
    int lastMixedAt = -1;  // a sound time
    int lastMilliseconds = 0;
    float captureFraction = 0;  // of a frame, left over from the last picture
    int captureEnd = 0;         // 0 without a capture
} mixerClock;

void CreateVariables() {
    constexpr uint32_t SAVED_IF_CHANGED = CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;
    constexpr int KILOHERTZ[] = {11, 22, 44, 48};
    const cvar_t* khz = Cvar_GetInteger("s_khz", "22", SAVED_IF_CHANGED | CVAR_LATCHED, "0", "48");
    // The range of the variable would let 32 through, so the value is checked against the list as
    // well and falls back to 22.
    if (std::ranges::count(KILOHERTZ, khz->intValue) == 0) {
        Com_Printf("WARNING: cvar 's_khz' must be one of (11, 22, 44, 48), setting to '%s'\n", khz->defaultText);
        Cvar_ForceReset("s_khz");
    }

    s_mixer.mixAhead = Cvar_GetFloat("s_mixAhead", "0.2", SAVED_IF_CHANGED, "0.001", "0.5");
    s_mixer.mixOffset = Cvar_GetFloat("s_mixOffset", "0", SAVED_IF_CHANGED | CVAR_DEVELOPER_ONLY, "0", "0.5");
    s_mixer.show = Cvar_Get("s_show", "0", CVAR_CHEAT);
    s_mixer.testSound = Cvar_Get("s_testsound", "0", CVAR_CHEAT);
}

// Seconds to frames at the device's speed: 0.2 s at 22050 is 4410.
int FramesIn(float seconds) {
    return Math_FloatToInt(static_cast<float>(SNDDMA_Output().speed) * seconds);
}

void S_StopAllSounds() {
    S_StopBackgroundTrack();
    S_ResetChannels();
}

void S_DisableSounds() {
    S_StopAllSounds();
    s_mixer.disabled = true;
}

// Channels hold start times, and sounds hold times of last use, on the old clock. Both would lie
// far in the future after the reset to 0, so the sounds are stopped and the use times forgotten
// along with it.
void RestartClock() {
    s_mixer.soundTime = s_mixer.paintedTime = 0;
    mixerClock = {};
    S_StopAllSounds();
    S_ForgetSoundUse();
}

// Every picture of the video gets its share of sound, however long it took to draw.
void FollowCapture() {
    constexpr float MOST_PICTURES = 1000;
    const float pictures = std::clamp(Cvar_GetFloatValue("cl_aviFrameRate"), 1.0f, MOST_PICTURES);
    // At least one frame, since S_Update does not mix when the sound time stands still.
    const float step = std::max(static_cast<float>(SNDDMA_Output().speed) / pictures, 1.0f);

    // The fraction is carried so that no sound is lost over many pictures. At 22050 and 60
    // pictures a second the step is 367.5, and the time moves by 367, then 368, in turn.
    const float due = mixerClock.captureFraction + step;
    s_mixer.soundTime += Math_FloatToInt(due);
    mixerClock.captureFraction = due - std::trunc(due);
    s_mixer.paintedTime = s_mixer.soundTime + FramesIn(s_mixer.mixOffset->floatValue);
    // This is where the next picture will start painting, as it adds the same fraction and step.
    // The captured pieces therefore join without gap or overlap while the offset stays the same.
    mixerClock.captureEnd = s_mixer.paintedTime + Math_FloatToInt(mixerClock.captureFraction + step);
}

// The sound time moves on to the next at which the ring stands at this position. So it never runs backwards, not
// after a capture and not with another device.
void FollowDevice() {
    constexpr int LARGEST_FINE_CHUNK = 255;
    const int position = SNDDMA_GetPlayPosition();
    const sound_dma_t& device = SNDDMA_Output();
    if (!S_HasDevice()) return;

    // The mask replaces a remainder and needs `frameCount` to be a power of two. With 16384
    // frames, a time of 16380 and the device at frame 10, the difference of -16370 becomes 14, and
    // 16394 is again frame 10 of the ring. Whole rounds between two calls can't be seen.
    s_mixer.soundTime += (position / device.channels - s_mixer.soundTime) & (device.frameCount - 1);
    // A device that takes large chunks gets its paint start one full chunk ahead, and
    // `s_mixOffset` has no say.
    const bool coarse = device.submission_chunk > LARGEST_FINE_CHUNK;
    s_mixer.paintedTime =
        s_mixer.soundTime + (coarse ? device.submission_chunk : FramesIn(s_mixer.mixOffset->floatValue));
    // Ends the stretch of an earlier capture, so that MixEnd and S_MixToOutput no longer reckon
    // with it.
    mixerClock.captureEnd = 0;
}

// Far enough to last through a frame half as long again as the last.
int MixEnd(int milliseconds) {
    constexpr int LONGEST_FRAME = 10000;
    constexpr float SECONDS_AHEAD_PER_MILLISECOND = 0.0015f;
    const sound_dma_t& device = SNDDMA_Output();
    const float framesPerMillisecond = SECONDS_AHEAD_PER_MILLISECOND * static_cast<float>(device.speed);
    const int forFrame =
        Math_FloatToInt(static_cast<float>(std::min(milliseconds, LONGEST_FRAME)) * framesPerMillisecond);

    // The longer reach wins. At 22050 with 0.2 s ahead, a frame of 20 ms asks for about 661 and
    // gets 4410, while one of 200 ms gets 6615.
    const int ahead = std::max(forFrame, FramesIn(s_mixer.mixAhead->floatValue));
    // Rounded up to whole chunks: 1000 + 4410 with chunks of 512 ends at 5632.
    const auto end = static_cast<int>(Math_RoundUp(s_mixer.paintedTime + ahead, device.submission_chunk));
    // More than one ring ahead would overwrite frames painted in the same pass. A capture still
    // gets its full stretch, even if that is longer.
    return std::max(std::min(end, s_mixer.paintedTime + device.frameCount), mixerClock.captureEnd);
}

void ShowChannels() {
    int audible = 0;
    for (const mixChannel_t& channel : S_MixChannels()) {
        if (!channel.sound || !channel.volumes.IsAudible()) continue;
        Com_Printf("%d %d %s\n", channel.volumes.left, channel.volumes.right, channel.sound->name.c_str());
        ++audible;
    }
    Com_Printf("----(%i)---- painted: %i\n", audible, s_mixer.paintedTime);
}

void S_Update(int milliseconds) {
    if (!S_IsPlaying()) return;
    if (s_mixer.show->intValue == SHOW_CHANNELS) ShowChannels();

    // Read before the work starts, so the time spent mixing counts towards the next `elapsed`.
    const int now = Com_Milliseconds();
    // Must come before the time moves on, so that the new clock is the one that is followed and
    // mixed with.
    if (s_mixer.soundTime > MAX_SOUND_TIME) RestartClock();
    snd_hooks.videoRecording() ? FollowCapture() : FollowDevice();
    // If the device has not moved, there is nothing new to mix.
    if (!S_HasDevice() || s_mixer.soundTime == mixerClock.lastMixedAt) return;
    mixerClock.lastMixedAt = s_mixer.soundTime;

    // Channels and music are brought up to the new time first, because the mix reads both.
    S_AdvanceChannels();
    S_StreamMusic();
    // The difference is taken with wrapping, as the millisecond counter may overflow. After
    // RestartClock it can be huge, which MixEnd limits.
    const int elapsed = Math_WrapSubtract(now, mixerClock.lastMilliseconds);
    S_MixToOutput(MixEnd(std::max(milliseconds, elapsed)), mixerClock.captureEnd);
    mixerClock.lastMilliseconds = now;
}

void PrintOutput(const sound_dma_t& device) {
    Com_Printf("%5d channels\n", device.channels);
    Com_Printf("%5d samples\n", device.samples);
    Com_Printf("%5d samplebits (%s)\n", device.samplebits, device.floatSamples ? "float" : "int");
    Com_Printf("%5d submission_chunk\n", device.submission_chunk);
    Com_Printf("%5d speed\n", device.speed);
    Com_Printf("%p dma buffer\n", static_cast<void*>(device.buffer));
    if (device.driverName) Com_Printf("Using %s subsystem\n", device.driverName);

    // Null means that no music stream is open.
    if (const char* track = S_BackgroundTrack()) {
        Com_Printf("Background file: %s\n", track);
    } else {
        Com_Printf("No background file.\n");
    }
}

void S_SoundInfo() {
    Com_Printf("----- Sound Info -----\n");
    S_HasDevice() ? PrintOutput(SNDDMA_Output()) : Com_Printf("sound system not started\n");
    Com_Printf("----------------------\n");
}

// A client keeps its pool for the next start.
void S_ShutdownMixer() {
    SNDDMA_Shutdown();
    S_ClearRegistry();
    if (Cvar_IsOn(com.dedicated)) S_FreeSampleMemory();
}

}  // namespace

bool S_InitMixer(soundOps_t& operations) {
    CreateVariables();
    // Returns before the table is written, which the caller relies on to keep the front end
    // silent.
    if (!SNDDMA_Init()) return false;

    s_mixer.disabled = true;
    RestartClock();
    // Filled last, once the device and the clock are ready. A slot not named here becomes null,
    // and the front end refuses such a table.
    operations = {.shutdown = S_ShutdownMixer,
                  .startSound = S_StartSound,
                  .startLocalSound = S_StartLocalSound,
                  .startBackgroundTrack = S_StartBackgroundTrack,
                  .stopBackgroundTrack = S_StopBackgroundTrack,
                  .rawSamples = S_RawSamplesChecked,
                  .stopAllSounds = S_StopAllSounds,
                  .clearLoopingSounds = S_ClearLoopingSounds,
                  .addLoopingSound = S_AddLoopingSound,
                  .addRealLoopingSound = S_AddRealLoopingSound,
                  .stopLoopingSound = S_StopLoopingSound,
                  .respatialize = S_Respatialize,
                  .updateEntityPosition = S_UpdateEntityPosition,
                  .update = S_Update,
                  .disableSounds = S_DisableSounds,
                  .beginRegistration = S_BeginRegistration,
                  .registerSound = S_RegisterSound,
                  .clearSoundBuffer = S_ResetChannels,
                  .soundInfo = S_SoundInfo,
                  .soundList = S_SoundList};
    return true;
}
