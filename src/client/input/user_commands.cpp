/*
 * Turns buttons, mouse and joystick into one user command per call of CL_CreateUserCmd. Between
 * calls, events add up mouse motion and overwrite joystick axes in the shared client state. The
 * build then applies keys, mouse and joystick in that order to the view angles and the movement
 * bytes: the keys assign the bytes, the other two add to them. Last, the pitch step is bounded and
 * the angles are packed. CL_InitInput has to come first, because nearly every step reads a
 * variable that it registers.
 */
#include "client/input/user_commands.h"

#include <cmath>

#include "base/error.h"
#include "base/print.h"
#include "client/client.h"
#include "client/input/buttons.h"
#include "client/input/keys.h"
#include "client/modules/modules.h"
#include "client/screen/screen.h"
#include "client/state.h"
#include "client/variables.h"

namespace {

constexpr float RUN_SPEED = 127;
constexpr float WALK_SPEED = 64;
constexpr float LARGEST_PITCH_STEP = 90;
// A full turn is 65536 units, so 90 degrees become 16384. The mask wraps the rest: 450 degrees
// give 81920, which is 16384 again, and -90 gives 49152.
constexpr float ANGLE_UNITS_PER_DEGREE = 65536.0f / 360;
constexpr int32_t ANGLE_MASK = 0xffff;

// The values of cl_debugMove.
enum { GRAPH_YAW = 1, GRAPH_PITCH };

// Kept in floating point so that averaging and scaling do not lose fractions of a count.
struct motion_t {
    float x = 0;
    float y = 0;
};

struct {
    bool freeLookHeld = false;
    motion_t menuRemainder;  // what was too little to move the menu's pointer

    cvar_t* debugMove;
    cvar_t* yawspeed;
    cvar_t* pitchspeed;
    cvar_t* anglespeedkey;
    cvar_t* run;
    cvar_t* sensitivity;
    cvar_t* menuSensitivity;
    cvar_t* mouseAccel;
    cvar_t* mouseAccelStyle;
    cvar_t* mouseAccelOffset;
    cvar_t* showmouserate;
    cvar_t* freelook;
    cvar_t* pitch;
    cvar_t* yaw;
    cvar_t* forward;
    cvar_t* side;
    cvar_t* filter;
} input;

// Picks the pitch that cancels the player's delta: a delta of 8192 units gives -45 degrees, and
// the two add up to zero.
void CenterView() {
    cl.viewAngles[ANGLE_PITCH] = -static_cast<float>(cl.snap.player.delta_angles[ANGLE_PITCH]) * (360.0f / 65536);
}

// With cl_freelook on, the mouse goes on steering the pitch after the release, so the view is left
// where it is.
void ReleaseFreeLook() {
    input.freeLookHeld = false;
    if (!Cvar_IsOn(input.freelook)) CenterView();
}

constexpr commandDefinition_t COMMANDS[] = {
    {"centerview", CenterView},
    {"+mlook", [] { input.freeLookHeld = true; }},
    {"-mlook", ReleaseFreeLook},
};

// The sum is bounded before it becomes an integer, so a huge amount cannot overflow the
// conversion: 100 plus 60 stays at 127.
void AddMove(int8_t& move, float amount) {
    move = Math_ClampSignedByteSym(Math_FloatToInt(Math_ClampFloat(-RUN_SPEED, RUN_SPEED, move + amount)));
}

// The frame's length, by which the turning speeds in degrees a second are multiplied.
float TurningSeconds() {
    // A frame of 16 msec at 140 degrees a second turns 2.24 degrees, or 3.36 with the speed button
    // held and its factor at 1.5.
    const float seconds = 0.001f * static_cast<float>(cls.frameTime);
    return IN_IsHeld(IN_SPEED) ? seconds * input.anglespeedkey->floatValue : seconds;
}

void TurnByKeys() {
    const float yawStep = TurningSeconds() * input.yawspeed->floatValue;
    const float pitchStep = TurningSeconds() * input.pitchspeed->floatValue;
    // With strafe held, MoveByKeys uses the turn buttons for sideways movement instead.
    if (!IN_IsHeld(IN_STRAFE)) {
        cl.viewAngles[ANGLE_YAW] -= yawStep * IN_ButtonFraction(IN_TURN_RIGHT);
        cl.viewAngles[ANGLE_YAW] += yawStep * IN_ButtonFraction(IN_TURN_LEFT);
    }
    cl.viewAngles[ANGLE_PITCH] -= pitchStep * IN_ButtonFraction(IN_LOOK_UP);
    cl.viewAngles[ANGLE_PITCH] += pitchStep * IN_ButtonFraction(IN_LOOK_DOWN);
}

// The speed button inverts cl_run: at 1 the player walks while it is held, at 0 while it is not.
// Any other value of cl_run never matches, so the player always runs.
bool IsWalking() {
    return static_cast<int>(IN_IsHeld(IN_SPEED)) == input.run->intValue;
}

int32_t TakeButtons() {
    // The walk bit is dropped and worked out anew, so that it agrees with the speed that
    // AddOpposedButtons picks.
    int32_t buttons = IN_TakeActionBits() & ~BUTTON_WALK;
    if (IsWalking()) buttons |= BUTTON_WALK;
    if (Key_GetCatcher() != 0) {
        buttons |= BUTTON_TYPING;
    } else if (Key_IsAnyDown()) {
        buttons |= BUTTON_ANYKEY;
    }
    return buttons;
}

// Each step is truncated by itself.
int AddOpposedButtons(int sum, buttonId_t positive, buttonId_t negative) {
    // Running with fractions 0.5 and 0.2, the sum goes from 63.5 to 63, then from 37.6 to 37. A
    // single truncation at the end would give 38.
    const float speed = IsWalking() ? WALK_SPEED : RUN_SPEED;
    sum = Math_FloatToInt(static_cast<float>(sum) + speed * IN_ButtonFraction(positive));
    return Math_FloatToInt(static_cast<float>(sum) - speed * IN_ButtonFraction(negative));
}

// Assigns all three movement bytes, so it must run before the mouse and the joystick add theirs.
// Turn and move buttons held together can sum to 254, which the clamp brings down to the byte's
// range.
void MoveByKeys(usercmd_t& command) {
    const int strafed = IN_IsHeld(IN_STRAFE) ? AddOpposedButtons(0, IN_TURN_RIGHT, IN_TURN_LEFT) : 0;
    command.rightmove = Math_ClampSignedByteSym(AddOpposedButtons(strafed, IN_MOVE_RIGHT, IN_MOVE_LEFT));
    command.upmove = Math_ClampSignedByteSym(AddOpposedButtons(0, IN_MOVE_UP, IN_MOVE_DOWN));
    command.forwardmove = Math_ClampSignedByteSym(AddOpposedButtons(0, IN_FORWARD, IN_BACK));
}

// Emptying cl.mouse makes each motion count once. The previous motion is stored unfiltered: with
// the filter on, 10 followed by 0 gives 5 and 5, so the total is kept. For this the call is needed
// in frames without motion too.
motion_t TakeMouseMotion() {
    const mouseMotion_t now = std::exchange(cl.mouse, {});
    const mouseMotion_t before = std::exchange(cl.previousMouse, now);
    const motion_t motion = {static_cast<float>(now.x), static_cast<float>(now.y)};
    if (!Cvar_IsOn(input.filter)) return motion;
    return {(motion.x + static_cast<float>(before.x)) / 2, (motion.y + static_cast<float>(before.y)) / 2};
}

// The sensitivity grows in step with the speed.
motion_t AccelerateLinearly(motion_t motion, float msec) {
    // Motion of 6 and 8 in 10 msec is a rate of 1. Sensitivity 5 and acceleration 0.5 then give a
    // factor of 5.5, and the result is 33 and 44.
    const float rate = std::sqrt(motion.x * motion.x + motion.y * motion.y) / msec;
    const float factor = input.sensitivity->floatValue + rate * input.mouseAccel->floatValue;
    if (Cvar_IsOn(input.showmouserate)) Com_Printf("rate: %f, accelSensitivity: %f\n", rate, factor);
    return {motion.x * factor, motion.y * factor};
}

// Each axis gains a power of its own speed, measured against the offset.
motion_t AccelerateByPower(motion_t motion, float msec) {
    const float offset = input.mouseAccelOffset->floatValue;
    const auto raise = [offset](float rate) {
        return static_cast<float>(std::pow(double{rate / offset}, double{input.mouseAccel->floatValue}));
    };
    // The rates carry no sign, so the power has no negative base; boost puts the direction back.
    // With offset 5, acceleration 2 and sensitivity 5, a motion of -20 in 2 msec has rate 10 and
    // power 4, and becomes (-20 - 20) * 5 = -200.
    const motion_t rate = {std::fabs(motion.x) / msec, std::fabs(motion.y) / msec};
    const motion_t power = {raise(rate.x), raise(rate.y)};
    if (Cvar_IsOn(input.showmouserate))
        Com_Printf("ratex: %f, ratey: %f, powx: %f, powy: %f\n", rate.x, rate.y, power.x, power.y);

    const auto boost = [offset](float distance, float gain) {
        return (distance + (distance < 0 ? -gain : gain) * offset) * input.sensitivity->floatValue;
    };
    return {boost(motion.x, power.x), boost(motion.y, power.y)};
}

motion_t ApplySensitivity(motion_t motion, int msec) {
    const float sensitivity = input.sensitivity->floatValue;
    // This case can't be left to AccelerateByPower: a power of 0 is 1, which would add the whole
    // offset even to an axis at rest. Both accelerating functions apply the sensitivity
    // themselves.
    if (input.mouseAccel->floatValue == 0) return {motion.x * sensitivity, motion.y * sensitivity};
    return (Cvar_IsOn(input.mouseAccelStyle) ? AccelerateByPower : AccelerateLinearly)(motion,
                                                                                       static_cast<float>(msec));
}

void MoveByMouse(usercmd_t& command, int msec) {
    const motion_t raw = TakeMouseMotion();
    if (raw.x == 0 && raw.y == 0) return;

    const motion_t scaled = ApplySensitivity(raw, msec);
    const motion_t motion = {scaled.x * cl.moduleSensitivity, scaled.y * cl.moduleSensitivity};
    // The angles accumulate from frame to frame, so one infinite or undefined value would spoil
    // them for good. A zero msec under acceleration would produce such a value; that motion is
    // dropped.
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y)) return;

    const bool strafing = IN_IsHeld(IN_STRAFE);
    if (strafing) {
        AddMove(command.rightmove, input.side->floatValue * motion.x);
    } else {
        cl.viewAngles[ANGLE_YAW] -= input.yaw->floatValue * motion.x;
    }
    // While strafing, or without free look, vertical motion walks the player instead. Motion that
    // would raise the pitch moves backwards, hence the minus sign.
    if (!strafing && (input.freeLookHeld || Cvar_IsOn(input.freelook))) {
        cl.viewAngles[ANGLE_PITCH] += input.pitch->floatValue * motion.y;
    } else {
        AddMove(command.forwardmove, -input.forward->floatValue * motion.y);
    }
}

// The axes are read but not reset, so a stick held still keeps acting in each command until
// another event changes it.
void MoveByJoystick(usercmd_t& command) {
    const auto side = static_cast<float>(cl.joystick[JOYSTICK_SIDE]);
    const auto forward = static_cast<float>(cl.joystick[JOYSTICK_FORWARD]);
    if (IN_IsHeld(IN_STRAFE)) {
        AddMove(command.rightmove, side);
    } else {
        cl.viewAngles[ANGLE_YAW] += TurningSeconds() * input.yawspeed->floatValue * side;
    }
    if (input.freeLookHeld) {
        cl.viewAngles[ANGLE_PITCH] += TurningSeconds() * input.pitchspeed->floatValue * forward;
    } else {
        AddMove(command.forwardmove, forward);
    }
    AddMove(command.upmove, static_cast<float>(cl.joystick[JOYSTICK_UP]));
}

// The server could not tell a larger step of the pitch from one the other way round.
void FinishAngles(usercmd_t& command, vector3_t before) {
    // From a pitch of 10, a jump to 130 is cut to 100. The graphs below are drawn from the bounded
    // step.
    float& pitch = cl.viewAngles[ANGLE_PITCH];
    pitch = Math_ClampFloat(before[ANGLE_PITCH] - LARGEST_PITCH_STEP, before[ANGLE_PITCH] + LARGEST_PITCH_STEP, pitch);

    const vector3_t turn = cl.viewAngles - before;
    if (input.debugMove->intValue == GRAPH_YAW) SCR_DebugGraph(std::fabs(turn[ANGLE_YAW]));
    if (input.debugMove->intValue == GRAPH_PITCH) SCR_DebugGraph(std::fabs(turn[ANGLE_PITCH]));

    for (int i = 0; i < 3; ++i)
        command.angles[i] = Math_FloatToInt(cl.viewAngles[i] * ANGLE_UNITS_PER_DEGREE) & ANGLE_MASK;
}

// Carries the fraction over to the next event, or slow motion would be lost. At a sensitivity of
// 0.5, a distance of 3 yields 1 and leaves 0.5; the next 3 yields 2. Negative motion leaves a
// negative remainder.
int TakeWholePixels(float& remainder, int distance) {
    float whole = 0;
    remainder = std::modf(remainder + static_cast<float>(distance) * input.menuSensitivity->floatValue, &whole);
    return Math_FloatToInt(whole);
}

}  // namespace

void CL_InitInput() {
    IN_AddButtons();
    Cmd_AddCommands(COMMANDS);
    CL_InitSending();

    input.debugMove = Cvar_Get("cl_debugMove", "0", 0);
    input.yawspeed = Cvar_Get("cl_yawspeed", "140", CVAR_ARCHIVE_CHANGED);
    input.pitchspeed = Cvar_Get("cl_pitchspeed", "140", CVAR_ARCHIVE_CHANGED);
    input.anglespeedkey = Cvar_Get("cl_anglespeedkey", "1.5", 0);
    input.run = Cvar_Get("cl_run", "1", CVAR_ARCHIVE_CHANGED);
    input.sensitivity = Cvar_Get("sensitivity", "5", CVAR_ARCHIVE);
    input.menuSensitivity = Cvar_Get("m_menuSensitivity", "1", CVAR_ARCHIVE_CHANGED);
    input.mouseAccel = Cvar_Get("cl_mouseAccel", "0", CVAR_ARCHIVE_CHANGED);
    input.mouseAccelStyle = Cvar_Get("cl_mouseAccelStyle", "0", CVAR_ARCHIVE_CHANGED);
    // The lower bound keeps the offset, a divisor in AccelerateByPower, above zero.
    input.mouseAccelOffset = Cvar_GetFloat("cl_mouseAccelOffset", "5", CVAR_ARCHIVE_CHANGED, "0.001", "50000");
    input.showmouserate = Cvar_Get("cl_showmouserate", "0", 0);
    input.freelook = Cvar_Get("cl_freelook", "1", CVAR_ARCHIVE_CHANGED);
    input.pitch = Cvar_Get("m_pitch", "0.022", CVAR_ARCHIVE_CHANGED);
    input.yaw = Cvar_Get("m_yaw", "0.022", CVAR_ARCHIVE_CHANGED);
    input.forward = Cvar_Get("m_forward", "0.25", CVAR_ARCHIVE_CHANGED);
    input.side = Cvar_Get("m_side", "0.25", CVAR_ARCHIVE_CHANGED);
    input.filter = Cvar_Get("m_filter", "0", CVAR_ARCHIVE_CHANGED);
}

void CL_ShutdownInput() {
    IN_RemoveButtons();
    Cmd_RemoveCommands(COMMANDS);
    // This nulls the variable pointers and forgets a held free look, so CL_InitInput has to run
    // before input is handled again.
    input = {};
}

void CL_CreateUserCmd() {
    const int msec = IN_BeginCommandTime();
    // Copied before any device turns the view, because FinishAngles limits the step of the whole
    // frame.
    const vector3_t anglesBefore = cl.viewAngles;
    usercmd_t command = {.serverTime = cl.serverTime, .weapon = static_cast<uint8_t>(cl.moduleCommandValue)};

    TurnByKeys();
    command.buttons = TakeButtons();
    MoveByKeys(command);
    MoveByMouse(command, msec);
    MoveByJoystick(command);
    FinishAngles(command, anglesBefore);

    // The number goes up first, so cl.commandNumber names the newest finished command, which is
    // where a packet's run of commands ends.
    cl.Command(++cl.commandNumber) = command;
}

void CL_MouseEvent(int dx, int dy, int) {
    // The menu comes before the client-game module if both catch keys. Motion given to either does
    // not turn the view.
    if (Key_GetCatcher() & CATCH_UI) {
        const int x = TakeWholePixels(input.menuRemainder.x, dx);
        CL_CallUI(UI_MOUSE_EVENT, x, TakeWholePixels(input.menuRemainder.y, dy));
    } else if (Key_GetCatcher() & CATCH_CGAME) {
        CL_CallCGame(CG_MOUSE_EVENT, dx, dy);
    } else {
        // Several events may arrive before the next command, so they are summed.
        cl.mouse = {Math_WrapAdd(cl.mouse.x, dx), Math_WrapAdd(cl.mouse.y, dy)};
    }
}

void CL_JoystickEvent(int axis, int value, int) {
    if (axis < 0 || axis >= JOYSTICK_AXIS_COUNT) Com_Error(ERROR_DROP, "CL_JoystickEvent: bad axis %i", axis);
    cl.joystick[axis] = value;
}
