/*
 * Sends key, mouse and joystick events to a client in a running game and reads the resulting
 * commands from the packets that the scripted server receives. Events gather until a frame turns
 * them into a command, so a test first gives the events and then asks for the next command. The
 * later tests cover how commands are packed into packets and who gets the keys when the console or
 * a module catches them.
 */
#include <gmock/gmock.h>

#include "abi/ui.h"
#include "client/client.h"
#include "client/state.h"
#include "client_fixture/test_client.h"
#include "common/keys.h"
#include "common/state.h"

namespace {

struct InputTest : testing::Test {
    InputTest() {
        client.server.StartGame();
        // Two keys share +forward, which the test of held buttons relies on. The 9 comes back as
        // the weapon in the commands.
        Test_Run("bind w +forward; bind UPARROW +forward; bind MOUSE1 +attack; cg 56 9 1f");
        Test_Frames(1);
    }

    // As the server reads it.
    usercmd_t NextCommand(int msec = 10) {
        Test_Frames(1, msec);
        // The newest command of the newest packet. The frame must have sent one, as back() needs a
        // list that isn't empty.
        return client.server.Receive().back().commands.back();
    }

    TestClient client;
};

TEST_F(InputTest, ButtonsCountForAsLongAsTheyAreHeld) {
    CL_KeyEvent('w', true, com.frameTime + 2);
    CL_KeyEvent('w', false, com.frameTime + 7);
    CL_KeyEvent(K_MOUSE1, true, com.frameTime + 3);
    CL_KeyEvent(K_MOUSE1, false, com.frameTime + 4);
    usercmd_t command = NextCommand();
    // Held from 2 to 7 ms, half of a frame of 10 ms, the key gives half of 127, cut to 63. The
    // click began and ended within the frame and still counts.
    EXPECT_EQ(command.forwardmove, 63);
    EXPECT_EQ(command.buttons, 1);
    EXPECT_EQ(command.weapon, 9);

    CL_KeyEvent('w', true, com.frameTime);
    CL_KeyEvent(K_UPARROW, true, com.frameTime);
    CL_KeyEvent('w', false, com.frameTime + 1);
    command = NextCommand();
    // Releasing one of two keys on the same button doesn't release the button.
    EXPECT_EQ(command.forwardmove, 127);
    EXPECT_EQ(command.buttons, BUTTON_ANYKEY);
    EXPECT_EQ(Test_Run("+forward 1; +forward 2"), "Three keys down for a button!\n");

    // Without a key number, -forward releases the button for whichever keys hold it.
    Test_Run("-forward; +speed; +moveleft; +button15");
    command = NextCommand();
    EXPECT_EQ(command.forwardmove, 0);
    EXPECT_EQ(command.rightmove, -64);
    EXPECT_EQ(command.buttons, BUTTON_WALK | BUTTON_ANYKEY | 0x8000);

    Test_Run("-speed; +strafe; +left");
    // With +strafe, +left moves sideways too, and the sum with +moveleft stops at -127.
    EXPECT_EQ(NextCommand().rightmove, -127);
}

TEST_F(InputTest, MouseAndKeysTurnTheView) {
    struct {
        const char* settings;
        float yaw;
        float pitch;
    } const cases[] = {
        {"", -3.3f, 4.4f},
        {"m_filter 1", -1.65f, 2.2f},
        {"m_filter 0; cl_mouseAccel 2", -9.9f, 13.2f},
        {"cl_mouseAccelStyle 1", -3.498f, 4.752f},
        {"cl_mouseAccel 0; m_pitch 1", -3.3f, 90},
        {"cl_freelook 0; +left", -3.3f + 1.4f, 0},
    };
    for (const auto& row : cases) {
        // A frame without movement, so that the filter doesn't average with the row before.
        NextCommand();
        Test_Run(row.settings);
        cl.viewAngles = {};
        CL_MouseEvent(10, 15, 0);
        CL_MouseEvent(20, 25, 0);
        const usercmd_t command = NextCommand();
        // Angles travel as 16 bits for a full turn, so -3.3 degrees are about -601, and the cast
        // restores the sign.
        EXPECT_NEAR(static_cast<int16_t>(command.angles[ANGLE_YAW]), row.yaw * 65536 / 360, 1.01) << row.settings;
        EXPECT_NEAR(static_cast<int16_t>(command.angles[ANGLE_PITCH]), row.pitch * 65536 / 360, 1.01) << row.settings;
    }

    CL_JoystickEvent(JOYSTICK_UP, -1000, 0);
    EXPECT_EQ(NextCommand().upmove, -127);
    EXPECT_EQ(Test_ErrorOf([] { CL_JoystickEvent(6, 0, 0); }), "CL_JoystickEvent: bad axis 6");
}

TEST_F(InputTest, PacketsRepeatCommandsAndAskForWholeSnapshotsAfterALoss) {
    client.server.Receive();
    Test_Run("cl_packetdup 2");
    Test_Frames(4);
    clientPacket_t packet = client.server.Receive().back();
    // The new command and the two before it.
    EXPECT_EQ(packet.commands.size(), 3u);
    EXPECT_EQ(packet.move, clc_move);

    client.server.SendCommand("this text goes into the key");
    Test_Frames(1);
    packet = client.server.Receive().back();
    EXPECT_EQ(packet.move, clc_moveNoDelta);
    // The text of the last server command is part of the key for the moves, so a correct weapon
    // shows that both sides used the same one.
    EXPECT_EQ(packet.commands.back().weapon, 9);

    // To a distant server the rate holds.
    connection.channel.remoteAddress = {NA_BOT};
    // The limit doesn't hold on a local network. Here 100 frames send 20 packets, one in five.
    connection.channel.isLANAddress = false;
    Test_Run("cl_maxpackets 20");
    const int32_t before = connection.channel.outgoingSequence;
    Test_Frames(100);
    EXPECT_EQ(connection.channel.outgoingSequence - before, 20);
}

TEST_F(InputTest, ANewOwnerOfTheKeysReleasesTheButtons) {
    CL_KeyEvent('w', true, com.frameTime);
    NextCommand();
    Test_Tap(K_CONSOLE);
    NextCommand();
    const usercmd_t command = NextCommand();
    EXPECT_EQ(command.forwardmove, 0);
    // The key was never released, yet it no longer counts as held.
    EXPECT_EQ(command.buttons, BUTTON_TYPING);

    Test_Run("ui 41 0");
    EXPECT_EQ(Key_GetCatcher(), CATCH_CONSOLE);
    Test_Tap(K_ESCAPE);
    EXPECT_EQ(Key_GetCatcher(), 0);
    EXPECT_EQ(Cvar_GetIntegerValue("probe_menu"), MENU_INGAME);
}

TEST_F(InputTest, ModulesGetWhatTheyCatch) {
    Test_Run("cg 62 8");
    EXPECT_EQ(Test_Tap('x'), "cg key 120 1\ncg key 120 0\n");
    CL_MouseEvent(3, 4, 0);
    EXPECT_EQ(Test_TakeOutput(), "cg mouse 3 4\n");
    EXPECT_THAT(Test_Tap(K_ESCAPE), testing::EndsWith("cg catcher 0 0\n"));
    EXPECT_EQ(Key_GetCatcher(), 0);

    Test_Run("ui 41 2; m_menuSensitivity 0.5");
    CL_CharEvent('x');
    CL_MouseEvent(3, -1, 0);
    CL_MouseEvent(3, -1, 0);
    // Half of 3 is 1.5: the first event passes on 1 and keeps 0.5, the second makes 2. The
    // character arrives as 120 + 1024, apart from the key 120.
    EXPECT_EQ(Test_TakeOutput(), "ui key 1144 1\nui mouse 1 0\nui mouse 2 -1\n");
    EXPECT_EQ(Test_Tap(K_ESCAPE), "ui key 27 1\nui key 27 0\n");
    EXPECT_EQ(Test_Tap(MAX_KEYS), "");
}

}  // namespace
