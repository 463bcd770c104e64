// A WAV file as a single sound, as a loop with doppler, and as music.
#include "fuzz/fuzzer.h"
#include "sound/support/test_sound.h"

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    const samples_t noise = Test_Noise(1100, 1);
    return {Test_MakeWav(noise), Test_MakeWav(noise, 2, 44100), Test_MakeWav(noise, 2, 8000, 8)};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static const TestSound sound{{.frameCount = 1024}, "+set com_soundMegs 1"};
    // Every input is registered under the same name, so the sound system restarts to forget the
    // previous one and load this one.
    S_Shutdown();
    S_Init();
    S_Front_BeginRegistration();

    const soundHandle_t handle = sound.Register("fuzz.wav", input);
    S_Front_StartLocalSound(handle, 0);
    // Refusing the sound with a drop error is allowed here, and the music below is still tried.
    Test_Catch([&] { S_Front_AddLoopingSound(1, {10, 0, 0}, {200, 0, 0}, handle); });
    S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
    // The file serves as the intro; the loop that should follow it does not exist.
    S_Front_StartBackgroundTrack("fuzz.wav", "sound/missing.wav");
    sound.Play(700);
    sound.Play(700);
    Test_TakeOutput();
}
