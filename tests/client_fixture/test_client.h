// The real client between the recorders, the probe modules (see probe/probe.h) and a scripted server.
#pragma once

#include "client_fixture/recorders.h"
#include "client_fixture/scripted_server.h"
#include "support/test_core.h"

// The client runs, disconnected and in a window of 640 x 480, while one exists.
class TestClient : public TestCore {
public:
    explicit TestClient(std::string_view commandLine = {});
    ~TestClient();

    ScriptedServer server;
};

// Runs frames of that length on both of the client's clocks.
void Test_Frames(int count, int msec = 10);

// Presses and releases a key, and runs what that has queued. Returns what was printed.
std::string Test_Tap(int key);

// Runs the action, and cleans up after its error as the engine does. Returns the error's message.
std::string Test_Recover(const std::function<void()>& action);
