/*
 * Collects what each bot wants to do in a frame in one input record per client, and hands out
 * copies of it. BotActionSetup sizes the shared table that all other functions look clients up in.
 * Actions add bits or overwrite fields until BotActionGetInput reads the record, and
 * BotActionResetInput must then clear it, or the bits carry over into the next frame. Commands and
 * chat bypass the record and go straight to the engine.
 */
#include "botlib/ai/actions.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "botlib/services.h"

namespace {

std::vector<bot_input_t> inputs;

// The cast turns a negative client into a huge number, so one comparison covers both ends. Before
// set-up and after shutdown the table is empty and every client gives null.
bot_input_t* FindInput(int client) {
    return static_cast<size_t>(client) < inputs.size() ? &inputs[client] : nullptr;
}

void Jump(int client, botAction_t kind) {
    bot_input_t* input = FindInput(client);
    if (!input) return;

    // The mark comes from BotActionResetInput. If jump is asked for in three frames running, the
    // first jumps, the second is held back and so leaves no mark, and the third jumps again.
    // Holding back also takes away a bit of that kind set earlier in the frame.
    const bool mustWait = input->actionBits & BOTACT_JUMPEDLASTFRAME;
    input->actionBits = mustWait ? input->actionBits & ~kind : input->actionBits | kind;
}

}  // namespace

// Calling it again discards all earlier records, views and weapons included.
void BotActionSetup(int maxClients) {
    inputs.assign(maxClients, {});
}

void BotActionShutdown() {
    inputs.clear();
}

// The record serves only to prove that the client number is valid; the command is not stored in
// it.
void BotActionCommand(int client, const char* command) {
    if (FindInput(client)) bot_services.clientCommand(client, command);
}

void BotActionSay(int client, const char* text) {
    BotActionCommand(client, Str_Format("say %s", text).c_str());
}

void BotActionSayTeam(int client, const char* text) {
    BotActionCommand(client, Str_Format("say_team %s", text).c_str());
}

void BotActionAddFlags(int client, int flags) {
    if (bot_input_t* input = FindInput(client)) input->actionBits |= flags;
}

void BotActionGesture(int client) {
    BotActionAddFlags(client, BOTACT_GESTURE);
}

void BotActionTalk(int client) {
    BotActionAddFlags(client, BOTACT_TALK);
}

void BotActionAttack(int client) {
    BotActionAddFlags(client, BOTACT_ATTACK);
}

void BotActionUse(int client) {
    BotActionAddFlags(client, BOTACT_USE);
}

void BotActionRespawn(int client) {
    BotActionAddFlags(client, BOTACT_RESPAWN);
}

void BotActionMoveUp(int client) {
    BotActionAddFlags(client, BOTACT_MOVEUP);
}

void BotActionMoveDown(int client) {
    BotActionAddFlags(client, BOTACT_MOVEDOWN);
}

void BotActionMoveForward(int client) {
    BotActionAddFlags(client, BOTACT_MOVEFORWARD);
}

void BotActionMoveBack(int client) {
    BotActionAddFlags(client, BOTACT_MOVEBACK);
}

void BotActionMoveLeft(int client) {
    BotActionAddFlags(client, BOTACT_MOVELEFT);
}

void BotActionMoveRight(int client) {
    BotActionAddFlags(client, BOTACT_MOVERIGHT);
}

void BotActionCrouch(int client) {
    BotActionAddFlags(client, BOTACT_CROUCH);
}

void BotActionWalk(int client) {
    BotActionAddFlags(client, BOTACT_WALK);
}

void BotActionJump(int client) {
    Jump(client, BOTACT_JUMP);
}

void BotActionDelayedJump(int client) {
    Jump(client, BOTACT_DELAYEDJUMP);
}

void BotActionSelectWeapon(int client, int weapon) {
    if (bot_input_t* input = FindInput(client)) input->weaponNum = weapon;
}

void BotActionMove(int client, vector3_t direction, float speed) {
    bot_input_t* input = FindInput(client);
    if (!input) return;

    // Unlike std::clamp, this leaves no NaN.
    input->moveSpeed = speed > -BOT_FULL_SPEED ? std::min(speed, BOT_FULL_SPEED) : -BOT_FULL_SPEED;
    // The direction is stored as given, without being normalized.
    input->moveDir = direction;
}

void BotActionView(int client, vector3_t viewAngles) {
    if (bot_input_t* input = FindInput(client)) input->viewAngles = viewAngles;
}

void BotActionNoOp(int) {}

// Reading clears nothing: a second call before the reset gives the same actions again.
bot_input_t BotActionGetInput(int client, float thinkSeconds) {
    bot_input_t* input = FindInput(client);
    if (!input) return {};

    input->thinkSeconds = thinkSeconds;
    return *input;
}

// Fields not named below return to their defaults, so movement must be given anew each frame. Only
// BOTACT_JUMP leaves the mark; a delayed jump does not.
void BotActionResetInput(int client) {
    bot_input_t* input = FindInput(client);
    if (!input) return;

    *input = {
        .viewAngles = input->viewAngles,
        .actionBits = input->actionBits & BOTACT_JUMP ? BOTACT_JUMPEDLASTFRAME : 0,
        .weaponNum = input->weaponNum,
    };
}
