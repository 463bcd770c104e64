/*
 * Passes sound calls and console commands on to the mixer through the function table `operations`.
 * S_Init creates the shared variables and, if sound is wanted, has S_InitMixer fill the table;
 * S_Shutdown empties it again. The forwarding functions test their slot first, so without sound
 * they do nothing, or return 0 for a handle.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "base/error.h"
#include "base/print.h"
#include "sound/codec.h"
#include "sound/operations.h"
#include "sound/raw_stream.h"
#include "sound/sound.h"
#include "sound/state.h"

// S_Update calls `videoRecording` without a test, so the hooks must be set before the first update
// that plays.
soundHooks_t snd_hooks;

namespace {

soundOps_t operations;

void S_Play_f() {
    if (!operations.registerSound || !operations.startLocalSound) return;
    // The count includes the command's own name, so one name to play makes 2.
    if (Cmd_Argc() < 2) return Com_Printf("Usage: play <sound filename> [sound filename] [sound filename] ...\n");

    for (int i = 1; i < Cmd_Argc(); ++i) {
        // Handle 0 means the sound could not be registered; it is skipped and the names after it
        // are still tried.
        if (const soundHandle_t sound = operations.registerSound(Cmd_Argv(i)))
            operations.startLocalSound(sound, SOUND_CHANNEL_LOCAL);
    }
}

void S_Music_f() {
    if (!operations.startBackgroundTrack) return;
    if (Cmd_Argc() != 2 && Cmd_Argc() != 3) return Com_Printf("Usage: music <musicfile> [loopfile]\n");
    // With one file given there is no loop name, and S_StartBackgroundTrack then loops the intro
    // itself.
    operations.startBackgroundTrack(Cmd_Argv(1), Cmd_Argv(2));
}

// Added and removed through the same table, so the two stay matched. The commands exist even when
// the device fails to start, which is why their handlers have to test the slots.
constexpr commandDefinition_t COMMANDS[] = {
    {"play", S_Play_f},
    {"music", S_Music_f},
    {"stopmusic", S_Front_StopBackgroundTrack},
    {"s_list", S_Front_SoundList},
    {"s_stop", S_Front_StopAllSounds},
    {"s_info", S_Front_SoundInfo},
};

// Runs even with sound turned off. The mixing code reads these pointers without a null test, so
// they must be set before the mixer starts.
void CreateVariables() {
    s_mixer.volume = Cvar_GetFloat("s_volume", "0.8", CVAR_ARCHIVE, "0", "1");
    s_mixer.musicVolume = Cvar_GetFloat("s_musicvolume", "0.25", CVAR_ARCHIVE, "0", "1");
    s_mixer.doppler = Cvar_GetInteger("s_doppler", "1", CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED, "0", "1");
    s_mixer.muteWhenUnfocused = Cvar_GetInteger("s_muteWhenUnfocused", "1", CVAR_ARCHIVE, "0", "1");
    s_mixer.muteWhenMinimized = Cvar_GetInteger("s_muteWhenMinimized", "1", CVAR_ARCHIVE, "0", "1");
}

bool IsComplete(const soundOps_t& table) {
    // Views the table as plain addresses to find null slots: 160 bytes with 8-byte pointers make
    // 20 slots. It holds as long as soundOps_t contains nothing but function pointers; a member of
    // another kind would be misread as one.
    const auto slots = std::bit_cast<std::array<uintptr_t, sizeof table / sizeof(uintptr_t)>>(table);
    return std::ranges::count(slots, 0) == 0;
}

void StartSound() {
    S_RegisterCodecs();
    Cmd_AddCommands(COMMANDS);
    // On failure the table has not been touched, so it stays empty and the front end stays silent.
    if (!S_InitMixer(operations)) return Com_Printf("Sound initialization failed.\n");
    // A slot that is added to soundOps_t but left out of S_InitMixer is null and stops the program
    // here, before the untested call below.
    if (!IsComplete(operations)) Com_Error(ERROR_FATAL, "Sound interface invalid");

    operations.soundInfo();
    Com_Printf("Sound initialization successful.\n");
}

}  // namespace

void S_Init() {
    Com_Printf("------ Initializing Sound ------\n");
    CreateVariables();
    if (Cvar_IsOn(Cvar_Get("s_initsound", "1", 0))) {
        StartSound();
    } else {
        Com_Printf("Sound disabled.\n");
    }
    Com_Printf("--------------------------------\n");
}

void S_Shutdown() {
    // Stopping needs the table, so it comes before the table is emptied. It also closes the music
    // stream while the codecs are still registered.
    S_Front_StopAllSounds();
    if (operations.shutdown) operations.shutdown();
    // From here on, late calls find null slots and do nothing.
    operations = {};
    Cmd_RemoveCommands(COMMANDS);
    S_UnregisterCodecs();
}

soundHandle_t S_Front_RegisterSound(const char* name, bool) {
    if (!name || *name == '\0') {
        Com_Printf("NULL sound\n");
        return 0;
    }
    return operations.registerSound ? operations.registerSound(name) : 0;
}

std::optional<soundOutput_t> S_Front_Output() {
    // Asks for the device itself and not for a table slot, as the figures come straight from it.
    if (!S_HasDevice()) return std::nullopt;
    const sound_dma_t& device = SNDDMA_Output();
    return soundOutput_t{device.speed, device.channels, device.samplebits};
}

void S_Front_RestartRawStream() {
    // Goes past the table, so it reaches the raw stream even without sound.
    S_RestartRawStream();
}

void S_Front_BeginRegistration() {
    if (operations.beginRegistration) operations.beginRegistration();
}

void S_Front_DisableSounds() {
    if (operations.disableSounds) operations.disableSounds();
}

void S_Front_StartSound(const vector3_t* origin, int entity, int entityChannel, soundHandle_t sound) {
    if (operations.startSound) operations.startSound(origin, entity, entityChannel, sound);
}

void S_Front_StartLocalSound(soundHandle_t sound, int entityChannel) {
    if (operations.startLocalSound) operations.startLocalSound(sound, entityChannel);
}

// With false, loops added through S_Front_AddRealLoopingSound go on unless their sound has no
// samples.
void S_Front_ClearLoopingSounds(bool killAll) {
    if (operations.clearLoopingSounds) operations.clearLoopingSounds(killAll);
}

void S_Front_AddLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound) {
    if (operations.addLoopingSound) operations.addLoopingSound(entity, origin, velocity, sound);
}

void S_Front_AddRealLoopingSound(int entity, vector3_t origin, vector3_t velocity, soundHandle_t sound) {
    if (operations.addRealLoopingSound) operations.addRealLoopingSound(entity, origin, velocity, sound);
}

void S_Front_StopLoopingSound(int entity) {
    if (operations.stopLoopingSound) operations.stopLoopingSound(entity);
}

void S_Front_UpdateEntityPosition(int entity, vector3_t origin) {
    if (operations.updateEntityPosition) operations.updateEntityPosition(entity, origin);
}

void S_Front_Respatialize(int entity, vector3_t origin, const axis_t& axis, bool) {
    if (operations.respatialize) operations.respatialize(entity, origin, axis);
}

void S_Front_StartBackgroundTrack(const char* intro, const char* loop) {
    if (operations.startBackgroundTrack) operations.startBackgroundTrack(intro, loop);
}

void S_Front_StopBackgroundTrack() {
    if (operations.stopBackgroundTrack) operations.stopBackgroundTrack();
}

// Leads to S_RawSamplesChecked, whereas the music hands its samples to S_RawSamples directly.
void S_Front_RawSamples(std::span<const uint8_t> samples, int rate, int width, int channels, float volume) {
    if (operations.rawSamples) operations.rawSamples(samples, rate, width, channels, volume);
}

// The mixer uses the longer of this time and the time it measured itself to decide how far to mix
// ahead.
void S_Front_Update(int milliseconds) {
    if (operations.update) operations.update(milliseconds);
}

void S_Front_StopAllSounds() {
    if (operations.stopAllSounds) operations.stopAllSounds();
}

// Leads to S_ResetChannels alone; S_Front_StopAllSounds ends the background track before that same
// step.
void S_Front_ClearSoundBuffer() {
    if (operations.clearSoundBuffer) operations.clearSoundBuffer();
}

void S_Front_SoundInfo() {
    if (operations.soundInfo) operations.soundInfo();
}

void S_Front_SoundList() {
    if (operations.soundList) operations.soundList();
}
