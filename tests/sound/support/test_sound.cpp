/*
 * Stands in for the sound device and gives tests a sound system whose time they move by hand. The
 * SNDDMA functions work on one global device, a ring in memory, set up from what the TestSound
 * constructor asked for. Play updates the sound code, which paints ahead into the ring, then
 * copies out the frames at the play position and moves it past them.
 */
#include "sound/support/test_sound.h"

#include <algorithm>
#include <cstdlib>

#include "base/bytes.h"
#include "base/random.h"
#include "platform/sound_device.h"

namespace {

struct {
    testDevice_t wanted;
    sound_dma_t output;
    std::vector<uint8_t> ring;
    int frame = 0;
    bool painting = false;
} device;

}  // namespace

bool SNDDMA_Init() {
    const auto [rate, channels, bits, frameCount] = device.wanted;
    // The ring starts out as 0x55, which is not silence in any format, so a part that is never
    // painted does not pass for a quiet one.
    device.ring.assign(frameCount * channels * bits / 8, 0x55);
    device.output = {channels, frameCount * channels, frameCount, 1, bits, bits == 32, rate, nullptr, "test"};
    device.frame = 0;
    return frameCount > 0;
}

void SNDDMA_Shutdown() {
    device.output = {};
}

const sound_dma_t& SNDDMA_Output() {
    return device.output;
}

int SNDDMA_GetPlayPosition() {
    // The position counts samples of all channels, not frames.
    return device.frame * device.output.channels;
}

// A real device would deadlock where this aborts, and has no buffer outside the bracket.
bool SNDDMA_BeginPainting() {
    if (device.painting) std::abort();
    device.painting = device.output.frameCount > 0;
    if (device.painting) device.output.buffer = device.ring.data();
    return device.painting;
}

void SNDDMA_EndPainting() {
    device.painting = false;
    device.output.buffer = nullptr;
}

// The header has 44 bytes. Two 16-bit fields share a word, low half first, so 1 | channels << 16
// is PCM and then the channel count. 8-bit samples are unsigned: 32512 becomes 127 + 128 = 255.
std::vector<uint8_t> Test_MakeWav(const samples_t& samples, int channels, int rate, int bits) {
    const int width = bits / 8;
    const auto size = static_cast<int32_t>(samples.size()) * width;
    std::vector<uint8_t> file;
    const auto put = [&](const char* text, std::initializer_list<int32_t> words) {
        Bytes_Append(file, Bytes_OfText(text));
        Bytes_Append(file, Bytes_OfArray(words));
    };
    put("RIFF", {36 + size});
    put("WAVEfmt ", {16, 1 | channels << 16, rate, rate * channels * width, channels * width | bits << 16});
    put("data", {size});

    if (width == 2) Bytes_Append(file, Bytes_OfArray(samples));
    for (size_t i = 0; width == 1 && i < samples.size(); ++i)
        file.push_back(static_cast<uint8_t>((samples[i] >> 8) + 128));
    return file;
}

samples_t Test_Noise(size_t count, uint32_t seed) {
    samples_t samples(count);
    for (int16_t& sample : samples) sample = static_cast<int16_t>(Rand_Next(seed) >> 16);
    return samples;
}

TestSound::TestSound(const testDevice_t& wanted, std::string_view commandLine) : core_{commandLine} {
    // The wanted device and the default sound's file must be in place before S_Init and the
    // registration that use them.
    device.wanted = wanted;
    AddFile("sound/feedback/hit.wav", Test_MakeWav(samples_t(100, 1000)));
    S_Init();
    S_Front_BeginRegistration();
    S_Front_Respatialize(0, {}, AXIS_IDENTITY, false);
}

TestSound::~TestSound() {
    S_Shutdown();
    snd_hooks = {};
}

soundHandle_t TestSound::Register(const char* name, std::span<const uint8_t> wav) const {
    AddFile(name, wav);
    return S_Front_RegisterSound(name, false);
}

std::vector<uint8_t> TestSound::PlayBytes(int frames) const {
    // The added millisecond makes up for the division: 100 frames at 22050 give 4, which is just
    // 88 frames, while 5 cover 110.
    S_Front_Update(frames * 1000 / device.wanted.rate + 1);

    const size_t frameBytes = device.ring.size() / device.wanted.frameCount;
    std::vector<uint8_t> played(frames * frameBytes);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = device.ring[(device.frame * frameBytes + i) % device.ring.size()];
    Advance(frames);
    return played;
}

samples_t TestSound::Play(int frames) const {
    // Makes sense for a 16-bit device only, as the bytes are taken as int16_t.
    const std::vector<uint8_t> bytes = PlayBytes(frames);
    samples_t samples(bytes.size() / sizeof(int16_t));
    std::ranges::copy(bytes, Bytes_OfWritableArray(samples).begin());
    return samples;
}

void TestSound::Advance(int frames) const {
    // A whole turn of the ring leaves the position as it was, so one step must be shorter than the
    // ring for the time to be seen.
    device.frame = (device.frame + frames) % device.wanted.frameCount;
}

void TestSound::LoseDevice() const {
    device.output = {};
}
