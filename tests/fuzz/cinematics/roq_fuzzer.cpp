// A RoQ file from a stranger, played as a menu plays a video: advanced, drawn and uploaded picture by picture.
#include "client/cinematics/cinematics.h"
#include "client_fixture/test_client.h"
#include "client_media_capture/roq_writer.h"
#include "fuzz/fuzzer.h"

namespace {

constexpr uint16_t CODEBOOK = 0x1002;
constexpr uint16_t VQ_FRAME = 0x1011;
constexpr uint16_t SOUND_MONO = 0x1020;
constexpr uint16_t SOUND_STEREO = 0x1021;
constexpr uint16_t PACKET = 0x1030;
// RoQ video runs at 30 pictures a second, 33.3 msec each, so a step of 34 is enough for the next
// one to fall due.
constexpr int FRAME_MSEC = 34;
// A looping video does not stop by itself, so this bounds the run, at 300 * 34 = 10200 msec of
// steps.
constexpr int MOST_STEPS = 300;

// At namespace scope because cin_clock takes a lambda without captures. It is not set back between
// runs, so time only moves forward.
int clockTime = 0;

// Every kind of code: skip, moves of both sizes, blocks, and cells.
std::vector<uint8_t> MixedFrame() {
    return {0x9c, 0xe4, 0x88, 0x00, 0x77, 0x00, 0x00, 0x00, 0x1b, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    // Two cells of 6 bytes and two blocks of 4 cell indexes make 20 bytes, which is what the
    // 0x0202 below announces.
    const std::vector<uint8_t> codebook = {10, 20, 30, 40, 100, 150, 200, 210, 220, 230,
                                           30, 60, 0,  1,  1,   0,   1,   1,   0,   0};
    roqWriter_t plain;
    plain.Info(16, 16).GreyCodebook(90).PlainFrame(4).Chunk(SOUND_MONO, 300, {1, 129, 7, 200});
    roqWriter_t mixed;
    mixed.Info(32, 16).Chunk(CODEBOOK, 0x0202, codebook).Chunk(VQ_FRAME, 0, MixedFrame());
    mixed.Chunk(PACKET, 2, {}).Chunk(SOUND_STEREO, 0x1234, {1, 2, 3, 4}).Chunk(VQ_FRAME, 0x0101, MixedFrame());
    return {plain.bytes, mixed.bytes};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    static TestClient client;
    // Each reading moves the time on by one, so code that waits for the clock to advance comes to
    // an end.
    cin_clock = [] { return clockTime += 1; };
    client.AddFile("video/fuzz.roq", input);

    Test_Recover([] {
        const int handle = CIN_PlayCinematic("fuzz.roq", 0, 0, 640, 480, CIN_LOOP);
        for (int step = 0; step < MOST_STEPS && CIN_RunCinematic(handle) == CIN_STATUS_PLAY; ++step) {
            clockTime += FRAME_MSEC;
            CIN_DrawCinematic(handle);
            CIN_UploadCinematic(handle);
        }
        CIN_CloseAllVideos();
    });
    Test_TakeCalls();
    Test_TakeRawSamples();
}
