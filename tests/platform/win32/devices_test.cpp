// What Windows would tell us of hardware that a test machine does not have.
#include <gmock/gmock.h>
#include <objbase.h>

#include <utility>

#include "abi/keys.h"
#include "common/events.h"
#include "platform/shared/input.h"
#include "platform/sound_device.h"
#include "platform/win32/input/hot_key.h"
#include "platform/win32/input/mouse.h"
#include "platform/win32/sound/back_ends.h"
#include "platform/win32/sound/device_watcher.h"
#include "platform/win32/win32_host.h"
#include "support/test_core.h"

namespace {

using testing::HasSubstr;

TEST(HotKey, IsParsedOrRefused) {
    const TestCore core;
    EXPECT_EQ(Sys_ParseMinimizeHotKey("v", "ctrl+Alt+m"), (hotKey_t{'M', MOD_CONTROL | MOD_ALT}));
    // Blanks and tabs separate tokens as '+' does. MOD_SHIFT cannot tell left from right, so the
    // side asked for is kept in a list of its own.
    EXPECT_EQ(Sys_ParseMinimizeHotKey("v", " rshift\tF19 "), (hotKey_t{VK_F19, MOD_SHIFT, {VK_RSHIFT}}));
    // A shifted character stands for its key on the US layout: '$' gives '4', and '~' below gives
    // VK_OEM_3, neither adding MOD_SHIFT.
    EXPECT_EQ(Sys_ParseMinimizeHotKey("v", "win+$"), (hotKey_t{'4', MOD_WIN}));
    EXPECT_EQ(Sys_ParseMinimizeHotKey("v", "alt ~"), (hotKey_t{VK_OEM_3, MOD_ALT}));
    EXPECT_FALSE(Sys_ParseMinimizeHotKey("v", ""));

    // The second text is what the message must name: the offending token, or the whole hotkey.
    // "ctl+ctrl+a" fails at its second token because both are the same modifier, and "a+b" because
    // it has two keys.
    const std::pair<const char*, const char*> REFUSED[] = {
        {"lwin", "hotkey lwin"},      {"ctrl+alt", "hotkey"},  {"`", "hotkey"},
        {"ctrl pause", "hotkey"},     {"alt+enter", "hotkey"}, {"a+b", "token b"},
        {"ctl+ctrl+a", "token ctrl"}, {"f20", "token f20"}};
    for (const auto& [text, message] : REFUSED) {
        EXPECT_FALSE(Sys_ParseMinimizeHotKey("v", text));
        EXPECT_THAT(Test_TakeOutput(), HasSubstr(std::string{"v:^3 invalid "} + message));
    }
}

// Deliberate, see docs/choices.md: the delete key has the name users type besides the spellings stored ones hold.
TEST(HotKey, DeleteGoesByThreeNames) {
    const TestCore core;
    for (const char* text : {"ctrl+del", "ctrl+delete", "ctrl+delele"})
        EXPECT_EQ(Sys_ParseMinimizeHotKey("v", text), (hotKey_t{VK_DELETE, MOD_CONTROL})) << text;
}

TEST(RawMouse, ReportsBecomeEvents) {
    const TestCore core;
    Input_CreateVariables();
    const auto report = [](USHORT flags, USHORT buttons, short wheel) {
        RAWMOUSE mouse{.usFlags = flags, .lLastX = 3, .lLastY = -2};
        mouse.usButtonFlags = buttons;
        // The field is unsigned, so -30 is stored as 65506 and has to be read back as a signed
        // 16-bit number.
        mouse.usButtonData = wheel;
        RawMouse_Queue(mouse, 1);

        std::vector<std::pair<int, int>> events;
        // Empties the queue up to SE_NONE, so that each report is compared with its own events
        // only.
        for (systemEvent_t event; (event = Com_GetEvent()).type != SE_NONE;)
            events.push_back({event.value, event.value2});
        return events;
    };
    using events_t = std::vector<std::pair<int, int>>;

    // Motion comes first, then the buttons by number and not by the order of the flags; 1 is a
    // press and 0 a release.
    EXPECT_EQ(report(0, RI_MOUSE_BUTTON_5_DOWN | RI_MOUSE_BUTTON_2_UP, 0),
              (events_t{{3, -2}, {K_MOUSE2, 0}, {K_MOUSE5, 1}}));
    // An absolute position gives no motion event, although the report carries 3 and -2. A turn of
    // -30, a quarter of the usual 120 for a notch, still gives a press and a release.
    EXPECT_EQ(report(MOUSE_MOVE_ABSOLUTE, RI_MOUSE_WHEEL, -30), (events_t{{K_MWHEELDOWN, 1}, {K_MWHEELDOWN, 0}}));
    // 240 is two notches, and each gives a press and a release.
    EXPECT_EQ(report(MOUSE_MOVE_ABSOLUTE, RI_MOUSE_WHEEL, 240).size(), 4);
}

TEST(Wasapi, TakesOnlyFormatsThatTheMixerWrites) {
    const TestCore core;
    const auto encoding = [](int channels, int bits, DWORD subtype) {
        WAVEFORMATEXTENSIBLE wave{SNDDMA_ToWaveFormat({48000, channels, bits})};
        wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        // The subtype GUIDs of PCM and float carry their format tag in this first field.
        wave.SubFormat.Data1 = subtype;
        return SNDDMA_FromWaveFormat(wave).encoding;
    };
    EXPECT_EQ(encoding(2, 32, WAVE_FORMAT_IEEE_FLOAT), ENCODING_FLOAT);
    EXPECT_EQ(encoding(1, 8, WAVE_FORMAT_PCM), ENCODING_INTEGER);
    // Six channels, 24 bits and 32-bit integers are turned down here, while 32 bits as float pass
    // above.
    EXPECT_EQ(encoding(6, 16, WAVE_FORMAT_PCM), ENCODING_UNKNOWN);
    EXPECT_EQ(encoding(2, 24, WAVE_FORMAT_PCM), ENCODING_UNKNOWN);
    EXPECT_EQ(encoding(2, 32, WAVE_FORMAT_PCM), ENCODING_UNKNOWN);
}

TEST(Wasapi, FollowsOnlyItsOwnAndTheDefaultDevice) {
    // The notifications are called directly, as Windows would call them, so no audio device is
    // needed.
    DeviceWatcher watcher;
    watcher.Watch(L"ours");
    watcher.OnDeviceStateChanged(L"other", DEVICE_STATE_UNPLUGGED);
    // A new default for recording must not disturb playback; the same call with eRender does ask
    // for a restart below.
    watcher.OnDefaultDeviceChanged(eCapture, eMultimedia, L"other");
    EXPECT_FALSE(watcher.deviceLost || watcher.restartWanted);

    watcher.OnDeviceStateChanged(L"ours", DEVICE_STATE_UNPLUGGED);
    // Losing the watched device sets one flag alone; the wish to restart comes with the new
    // default device.
    EXPECT_TRUE(watcher.deviceLost && !watcher.restartWanted);
    watcher.OnDefaultDeviceChanged(eRender, eMultimedia, L"other");
    EXPECT_TRUE(watcher.restartWanted);
}

TEST(DirectMouse, OpensTheSystemMouseForTheWindow) {
    const TestCore core;
    Input_CreateVariables();
    // The window is put in the shared sys_window before the mouse is started, and it is never
    // shown.
    sys_window.window =
        CreateWindowExA(0, "static", "test", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sys_window.window);

    ASSERT_TRUE(DirectMouse_Start()) << Test_TakeOutput();
    DirectMouse_Read();
    EXPECT_EQ(Com_GetEvent().type, SE_NONE);
    DirectMouse_Stop();
    // A second stop, with nothing left to stop, must be harmless.
    DirectMouse_Stop();

    // The shared handle is cleared before DestroyWindow runs, so code reached during the
    // destruction does not find a dying window.
    DestroyWindow(std::exchange(sys_window.window, nullptr));
}

// Whoever started COM on the thread before the sound did keeps it started, whether a device was found or not.
// Deliberate, see docs/choices.md: "already initialised" is accepted and every start is paired.
TEST(SoundDevice, LeavesComAsItFoundIt) {
    const TestCore core;
    // S_OK means that this thread had not started COM before, which the counting below relies on.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const bool started = SNDDMA_Init();
    // A machine without a sound device passes too, provided the output shows that DirectSound was
    // tried.
    EXPECT_TRUE(started || Test_TakeOutput().find("Initializing DirectSound") != std::string::npos);
    SNDDMA_Shutdown();
    EXPECT_FALSE(SNDDMA_BeginPainting());
    EXPECT_EQ(SNDDMA_Output().frameCount, 0);

    // S_FALSE shows that the test's own start survived the shutdown; S_OK would mean that the
    // sound had ended one start too many.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // One call for the start just above and one for the first. If the sound had left a start
    // unpaired, the next CoInitialize would return S_FALSE.
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

}  // namespace
