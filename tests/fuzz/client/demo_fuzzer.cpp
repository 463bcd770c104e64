// A hostile demo file, played to its end with a copy recorded while it plays.
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/cvar.h"
#include "fuzz/fuzzer.h"

namespace {

constexpr int MAX_FRAMES = 64;

// One client serves the seeds and all runs, so each use has to leave it disconnected for the next.
TestClient& Client() {
    static TestClient client{"+set vm_cgame 1 +set vm_ui 1"};
    return client;
}

// A short game, recorded: a game state, commands, and snapshots that add, change and remove entities.
std::vector<uint8_t> RecordedGame(bool withCopy) {
    TestClient& client = Client();
    client.server.StartGame({{1, "\\sv_serverid\\1"}}, {{.number = 4, .modelindex = 2}});
    Test_Run("record seed");
    testSnapshot_t previous = client.server.SendSnapshot({.serverTime = 1100});
    for (int step = 1; step < 6; ++step) {
        testSnapshot_t next = {.serverTime = 1100 + step * 50};
        next.player.origin = {float(step), 0, 1};
        // The start and the stride change with the step: step 1 sends 1, 3, 5, 7 and step 2 sends
        // 0, 3, 6, so 3 stays, three entities go and two are new.
        for (int number = step % 2; number < 9; number += 1 + step % 3) next.entities.push_back({.number = number});
        if (withCopy) client.server.SendCommand("print \"hi\"");
        // Step 3 names no earlier snapshot to build on; the others are sent as changes from the
        // one before.
        previous = client.server.SendSnapshot(next, step == 3 ? nullptr : &previous);
    }
    Test_Run("stoprecord; disconnect");
    return Test_ReadFile(client.GamePath() / "demos" / "seed.dm_68");
}

}  // namespace

std::vector<std::vector<uint8_t>> Fuzz_Seeds() {
    return {RecordedGame(false), RecordedGame(true)};
}

void Fuzz_Run(std::span<const uint8_t> input) {
    TestClient& client = Client();
    Test_WriteFile(client.GamePath() / "demos" / "input.dm_68", input);
    Test_Recover([] {
        Test_Run("demo input");
        for (int frame = 0; frame < MAX_FRAMES && cls.state != CONN_DISCONNECTED; ++frame) {
            // The copy starts in the middle of playback, after three frames have run.
            if (frame == 3) Test_Run("record copy");
            Test_Frames(1, 50);
        }
    });
    Test_Run("disconnect");
    // A demo can change variables, which would leak into the next run. The reset also drops the
    // two values given at startup, so they are set again below.
    Cvar_Restart(true);
    Test_Run("set vm_cgame 1; set vm_ui 1");
    Test_TakeCalls();
}
