// The bot library as the engine sees it: one entry, which trades the engine's services for the library's functions.
#pragma once

#include <cstddef>

#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/ai/actions.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/chat_text.h"
#include "botlib/ai/goals.h"
#include "botlib/ai/level_items.h"
#include "botlib/ai/map_spots.h"
#include "botlib/ai/movement.h"
#include "botlib/ai/weapons.h"
#include "botlib/ai/weights.h"
#include "botlib/library.h"
#include "botlib/script/handles.h"
#include "botlib/script/source.h"
#include "botlib/services.h"

// BotLibGetExports compares this for equality, so hosts built for 1 or for 3 both get null. Raise
// it when a slot moves or a function in the table changes its parameters: the checks below see
// sizes and places but no signatures, and a host built before the change would call through the
// wrong type.
constexpr int BOTLIB_API_VERSION = 2;

// Each slot holds the function of its name, whose header gives the contract. The slots are numbered as the table is
// documented, so a host or a library built from that numbering calls the same functions; the checks below hold
// the first slot of each group to its number.
struct botlib_api_t {
    // Navigation
    decltype(&::AAS_EntityInfo) AAS_EntityInfo = ::AAS_EntityInfo;
    // The type of a slot is taken from the function itself, so a changed signature changes the
    // slot with it and no second declaration has to be kept in step. The :: is needed on both
    // sides, because inside the struct the bare name stands for the slot. The default value fills
    // the slot in a table that names no value for it.
    decltype(&::AAS_WorldInitialized) AAS_WorldInitialized = ::AAS_WorldInitialized;
    // A function can have a slot like this only while it is not overloaded: with two functions of
    // one name, decltype(&::name) cannot tell which is meant and does not compile.
    decltype(&::AAS_PresenceTypeBoundingBox) AAS_PresenceTypeBoundingBox = ::AAS_PresenceTypeBoundingBox;
    decltype(&::AAS_WorldTime) AAS_WorldTime = ::AAS_WorldTime;
    decltype(&::AAS_PointAreaNum) AAS_PointAreaNum = ::AAS_PointAreaNum;
    decltype(&::AAS_ReachAreaIndexAt) AAS_ReachAreaIndexAt = ::AAS_ReachAreaIndexAt;
    // The number of a slot is the first number of its group plus its place in the group, counted
    // from 0. This one is 0 + 6 = 6.
    decltype(&::AAS_TraceAreas) AAS_TraceAreas = ::AAS_TraceAreas;
    decltype(&::AAS_AreasTouchingBox) AAS_AreasTouchingBox = ::AAS_AreasTouchingBox;
    decltype(&::AAS_AreaInfo) AAS_AreaInfo = ::AAS_AreaInfo;
    decltype(&::AAS_WorldPointContents) AAS_WorldPointContents = ::AAS_WorldPointContents;
    decltype(&::AAS_BSPEntityNext) AAS_BSPEntityNext = ::AAS_BSPEntityNext;
    decltype(&::AAS_BSPEntityKeyValue) AAS_BSPEntityKeyValue = ::AAS_BSPEntityKeyValue;
    decltype(&::AAS_BSPEntityKeyVector) AAS_BSPEntityKeyVector = ::AAS_BSPEntityKeyVector;
    decltype(&::AAS_BSPEntityKeyFloat) AAS_BSPEntityKeyFloat = ::AAS_BSPEntityKeyFloat;
    decltype(&::AAS_BSPEntityKeyInt) AAS_BSPEntityKeyInt = ::AAS_BSPEntityKeyInt;
    decltype(&::AAS_AreaReachability) AAS_AreaReachability = ::AAS_AreaReachability;
    decltype(&::AAS_GoalAreaTravelTime) AAS_GoalAreaTravelTime = ::AAS_GoalAreaTravelTime;
    decltype(&::AAS_EnableRoutingArea) AAS_EnableRoutingArea = ::AAS_EnableRoutingArea;
    decltype(&::AAS_PredictRouteToGoal) AAS_PredictRouteToGoal = ::AAS_PredictRouteToGoal;
    decltype(&::AAS_MidrangeRouteGoals) AAS_MidrangeRouteGoals = ::AAS_MidrangeRouteGoals;
    decltype(&::AAS_IsSwimming) AAS_IsSwimming = ::AAS_IsSwimming;
    // Slot 21, the last of the navigation. One more slot in this group would push BotActionCommand
    // from 22 to 23 and stop the build at its check, a sign that hosts with the old numbering no
    // longer fit.
    decltype(&::AAS_PredictClientMotion) AAS_PredictClientMotion = ::AAS_PredictClientMotion;

    // Elementary actions
    decltype(&::BotActionCommand) BotActionCommand = ::BotActionCommand;
    decltype(&::BotActionSay) BotActionSay = ::BotActionSay;
    decltype(&::BotActionSayTeam) BotActionSayTeam = ::BotActionSayTeam;
    decltype(&::BotActionAddFlags) BotActionAddFlags = ::BotActionAddFlags;
    decltype(&::BotActionGesture) BotActionGesture = ::BotActionGesture;
    decltype(&::BotActionTalk) BotActionTalk = ::BotActionTalk;
    decltype(&::BotActionAttack) BotActionAttack = ::BotActionAttack;
    decltype(&::BotActionUse) BotActionUse = ::BotActionUse;
    decltype(&::BotActionRespawn) BotActionRespawn = ::BotActionRespawn;
    decltype(&::BotActionMoveUp) BotActionMoveUp = ::BotActionMoveUp;
    decltype(&::BotActionMoveDown) BotActionMoveDown = ::BotActionMoveDown;
    decltype(&::BotActionMoveForward) BotActionMoveForward = ::BotActionMoveForward;
    decltype(&::BotActionMoveBack) BotActionMoveBack = ::BotActionMoveBack;
    decltype(&::BotActionMoveLeft) BotActionMoveLeft = ::BotActionMoveLeft;
    decltype(&::BotActionMoveRight) BotActionMoveRight = ::BotActionMoveRight;
    decltype(&::BotActionCrouch) BotActionCrouch = ::BotActionCrouch;
    decltype(&::BotActionSelectWeapon) BotActionSelectWeapon = ::BotActionSelectWeapon;
    decltype(&::BotActionJump) BotActionJump = ::BotActionJump;
    decltype(&::BotActionDelayedJump) BotActionDelayedJump = ::BotActionDelayedJump;
    decltype(&::BotActionMove) BotActionMove = ::BotActionMove;
    decltype(&::BotActionView) BotActionView = ::BotActionView;
    // Slot 43. It holds a place even if nothing calls it: without it BotActionGetInput would move
    // from 44 to 43 and BotActionResetInput from 45 to 44.
    decltype(&::BotActionNoOp) BotActionNoOp = ::BotActionNoOp;
    decltype(&::BotActionGetInput) BotActionGetInput = ::BotActionGetInput;
    // Slot 45, which ends the 24 slots of the actions, 22 to 45.
    decltype(&::BotActionResetInput) BotActionResetInput = ::BotActionResetInput;

    // Characters
    decltype(&::BotLoadCharacterAtSkill) BotLoadCharacterAtSkill = ::BotLoadCharacterAtSkill;
    decltype(&::BotReleaseCharacter) BotReleaseCharacter = ::BotReleaseCharacter;
    decltype(&::BotCharacteristicAsFloat) BotCharacteristicAsFloat = ::BotCharacteristicAsFloat;
    // Slot 49. Were it swapped with slot 48 above, the checks would still pass, for they look only
    // at the first slot of a group. The order inside a group has to be kept by hand.
    decltype(&::BotCharacteristicClampedFloat) BotCharacteristicClampedFloat = ::BotCharacteristicClampedFloat;
    decltype(&::BotCharacteristicAsInteger) BotCharacteristicAsInteger = ::BotCharacteristicAsInteger;
    decltype(&::BotCharacteristicClampedInteger) BotCharacteristicClampedInteger = ::BotCharacteristicClampedInteger;
    // Slot 52, the last of the seven that begin at 46.
    decltype(&::BotCharacteristicAsString) BotCharacteristicAsString = ::BotCharacteristicAsString;

    // Chat
    decltype(&::BotCreateChatState) BotCreateChatState = ::BotCreateChatState;
    decltype(&::BotDestroyChatState) BotDestroyChatState = ::BotDestroyChatState;
    decltype(&::BotAppendConsoleMessage) BotAppendConsoleMessage = ::BotAppendConsoleMessage;
    decltype(&::BotDeleteConsoleMessage) BotDeleteConsoleMessage = ::BotDeleteConsoleMessage;
    decltype(&::BotPeekConsoleMessage) BotPeekConsoleMessage = ::BotPeekConsoleMessage;
    decltype(&::BotCountConsoleMessages) BotCountConsoleMessages = ::BotCountConsoleMessages;
    decltype(&::BotPickInitialChat) BotPickInitialChat = ::BotPickInitialChat;
    decltype(&::BotCountInitialChats) BotCountInitialChats = ::BotCountInitialChats;
    decltype(&::BotPickReplyChat) BotPickReplyChat = ::BotPickReplyChat;
    decltype(&::BotChatMessageLength) BotChatMessageLength = ::BotChatMessageLength;
    decltype(&::BotSendChatMessage) BotSendChatMessage = ::BotSendChatMessage;
    decltype(&::BotTakeChatMessage) BotTakeChatMessage = ::BotTakeChatMessage;
    decltype(&::BotFindSubstring) BotFindSubstring = ::BotFindSubstring;
    decltype(&::BotMatchMessage) BotMatchMessage = ::BotMatchMessage;
    decltype(&::BotMatchVariable) BotMatchVariable = ::BotMatchVariable;
    decltype(&::BotCollapseWhiteSpace) BotCollapseWhiteSpace = ::BotCollapseWhiteSpace;
    decltype(&::BotNormalizeSynonyms) BotNormalizeSynonyms = ::BotNormalizeSynonyms;
    decltype(&::BotLoadInitialChats) BotLoadInitialChats = ::BotLoadInitialChats;
    decltype(&::BotSetChatGender) BotSetChatGender = ::BotSetChatGender;
    // Slot 72, the last of the twenty that begin at 53.
    decltype(&::BotSetChatNameAndClient) BotSetChatNameAndClient = ::BotSetChatNameAndClient;

    // Items and goals
    decltype(&::BotClearGoalState) BotClearGoalState = ::BotClearGoalState;
    decltype(&::BotClearAvoidGoals) BotClearAvoidGoals = ::BotClearAvoidGoals;
    decltype(&::BotRemoveAvoidGoal) BotRemoveAvoidGoal = ::BotRemoveAvoidGoal;
    decltype(&::BotGoalStackPush) BotGoalStackPush = ::BotGoalStackPush;
    decltype(&::BotGoalStackPop) BotGoalStackPop = ::BotGoalStackPop;
    decltype(&::BotGoalStackClear) BotGoalStackClear = ::BotGoalStackClear;
    decltype(&::BotDumpAvoidGoals) BotDumpAvoidGoals = ::BotDumpAvoidGoals;
    decltype(&::BotDumpGoalStack) BotDumpGoalStack = ::BotDumpGoalStack;
    decltype(&::BotLevelItemName) BotLevelItemName = ::BotLevelItemName;
    decltype(&::BotGoalStackTop) BotGoalStackTop = ::BotGoalStackTop;
    decltype(&::BotGoalStackSecond) BotGoalStackSecond = ::BotGoalStackSecond;
    decltype(&::BotChooseLongTermItemGoal) BotChooseLongTermItemGoal = ::BotChooseLongTermItemGoal;
    decltype(&::BotChooseNearbyItemGoal) BotChooseNearbyItemGoal = ::BotChooseNearbyItemGoal;
    decltype(&::BotIsTouchingGoal) BotIsTouchingGoal = ::BotIsTouchingGoal;
    decltype(&::BotItemGoalInViewButGone) BotItemGoalInViewButGone = ::BotItemGoalInViewButGone;
    decltype(&::BotFindLevelItemGoal) BotFindLevelItemGoal = ::BotFindLevelItemGoal;
    decltype(&::BotCampSpotGoalByIndex) BotCampSpotGoalByIndex = ::BotCampSpotGoalByIndex;
    decltype(&::BotFindMapLocationGoal) BotFindMapLocationGoal = ::BotFindMapLocationGoal;
    decltype(&::BotAvoidGoalTimeLeft) BotAvoidGoalTimeLeft = ::BotAvoidGoalTimeLeft;
    decltype(&::BotSetAvoidGoalTime) BotSetAvoidGoalTime = ::BotSetAvoidGoalTime;
    decltype(&::BotLoadLevelItems) BotLoadLevelItems = ::BotLoadLevelItems;
    decltype(&::BotUpdateLevelItems) BotUpdateLevelItems = ::BotUpdateLevelItems;
    decltype(&::BotLoadItemWeights) BotLoadItemWeights = ::BotLoadItemWeights;
    decltype(&::BotFreeItemWeights) BotFreeItemWeights = ::BotFreeItemWeights;
    decltype(&::BotInterbreedGoalWeights) BotInterbreedGoalWeights = ::BotInterbreedGoalWeights;
    // Slot 98, which holds its place as BotActionNoOp does: the three slots after it count on it
    // for their numbers 99, 100 and 101.
    decltype(&::BotGoalWeightsNoOp) BotGoalWeightsNoOp = ::BotGoalWeightsNoOp;
    decltype(&::BotMutateGoalWeights) BotMutateGoalWeights = ::BotMutateGoalWeights;
    decltype(&::BotCreateGoalState) BotCreateGoalState = ::BotCreateGoalState;
    // Slot 101. The chat group has its create and destroy functions at its start, in 53 and 54,
    // while this group has them at its end, so a place in one group says nothing about another.
    decltype(&::BotDestroyGoalState) BotDestroyGoalState = ::BotDestroyGoalState;

    // Movement
    decltype(&::BotClearMoveState) BotClearMoveState = ::BotClearMoveState;
    decltype(&::BotMoveTowardGoal) BotMoveTowardGoal = ::BotMoveTowardGoal;
    decltype(&::BotMoveAlongDirection) BotMoveAlongDirection = ::BotMoveAlongDirection;
    decltype(&::BotClearAvoidReach) BotClearAvoidReach = ::BotClearAvoidReach;
    decltype(&::BotExpireAvoidReach) BotExpireAvoidReach = ::BotExpireAvoidReach;
    decltype(&::BotFindStartArea) BotFindStartArea = ::BotFindStartArea;
    decltype(&::BotLookAheadTarget) BotLookAheadTarget = ::BotLookAheadTarget;
    decltype(&::BotPredictVisibleRoutePoint) BotPredictVisibleRoutePoint = ::BotPredictVisibleRoutePoint;
    decltype(&::BotCreateMoveState) BotCreateMoveState = ::BotCreateMoveState;
    decltype(&::BotDestroyMoveState) BotDestroyMoveState = ::BotDestroyMoveState;
    decltype(&::BotUpdateMoveState) BotUpdateMoveState = ::BotUpdateMoveState;
    // Slot 113, the last of the twelve that begin at 102.
    decltype(&::BotAddAvoidSpot) BotAddAvoidSpot = ::BotAddAvoidSpot;

    // Weapons
    decltype(&::BotChooseFightWeapon) BotChooseFightWeapon = ::BotChooseFightWeapon;
    decltype(&::BotCopyWeaponInfo) BotCopyWeaponInfo = ::BotCopyWeaponInfo;
    decltype(&::BotLoadWeaponWeights) BotLoadWeaponWeights = ::BotLoadWeaponWeights;
    decltype(&::BotCreateWeaponState) BotCreateWeaponState = ::BotCreateWeaponState;
    decltype(&::BotDestroyWeaponState) BotDestroyWeaponState = ::BotDestroyWeaponState;
    // Slot 119. It keeps the single breeding slot at 120, and with it all the groups that follow.
    decltype(&::BotWeaponStateNoOp) BotWeaponStateNoOp = ::BotWeaponStateNoOp;

    // Breeding
    decltype(&::GeneticParentsAndChildSelection) GeneticParentsAndChildSelection = ::GeneticParentsAndChildSelection;

    // The library's set-up and settings
    decltype(&::BotLibInitialize) BotLibInitialize = ::BotLibInitialize;
    // Undoes a finished BotLibInitialize. Without one it returns BOTLIB_ERR_NOTSETUP and changes
    // nothing.
    decltype(&::BotLibTeardown) BotLibTeardown = ::BotLibTeardown;
    // Does not ask whether the library is set up. Set-up reads bot_developer, maxclients,
    // maxentities and, for developers, log, so these must be set before BotLibInitialize. Teardown
    // forgets them, and a host that sets up again has to set them again.
    decltype(&::BotLibSetVariable) BotLibSetVariable = ::BotLibSetVariable;
    // Do not keep the returned text past BotLibTeardown, which frees the variables.
    decltype(&::BotLibGetVariable) BotLibGetVariable = ::BotLibGetVariable;

    // Scripts, which the client's modules read through the same table
    decltype(&::Precomp_AddGlobalDefine) Precomp_AddGlobalDefine = ::Precomp_AddGlobalDefine;
    // A handle from here is given back through Precomp_FreeSourceHandle. Do that before
    // BotLibTeardown, which ends with a call to Precomp_CheckOpenHandles.
    decltype(&::Precomp_LoadSourceHandle) Precomp_LoadSourceHandle = ::Precomp_LoadSourceHandle;
    decltype(&::Precomp_FreeSourceHandle) Precomp_FreeSourceHandle = ::Precomp_FreeSourceHandle;
    decltype(&::Precomp_ReadTokenHandle) Precomp_ReadTokenHandle = ::Precomp_ReadTokenHandle;
    decltype(&::Precomp_SourceFileAndLine) Precomp_SourceFileAndLine = ::Precomp_SourceFileAndLine;

    // The library's frame
    decltype(&::BotStartFrame) BotStartFrame = ::BotStartFrame;
    // Needs a finished BotLibInitialize. When the navigation of the map does not load, its error
    // is returned and the level items are not loaded.
    decltype(&::BotLoadMap) BotLoadMap = ::BotLoadMap;
    // The number must lie from 0 to AAS_EntityCount() - 1. Another number gets a message and
    // BOTLIB_ERR_BADENTITY, and no entity is changed.
    decltype(&::BotUpdateEntity) BotUpdateEntity = ::BotUpdateEntity;
    // Slot 133, the last. A function added after it moves no other slot, so the checks on the
    // groups still hold and only BOTLIB_API_SLOTS has to grow.
    decltype(&::BotLibTest) BotLibTest = ::BotLibTest;
};

// The groups add up in order: 22 + 24 + 7 + 20 + 29 + 12 + 6 + 1 + 4 + 5 + 4 = 134.
constexpr size_t BOTLIB_API_SLOTS = 134;
// With pointers of 8 bytes the table takes 134 * 8 = 1072 bytes. This catches a slot added or lost
// in the last group, which no offset below would show, and a slot that is not one plain pointer in
// size.
static_assert(sizeof(botlib_api_t) == BOTLIB_API_SLOTS * sizeof(void*));
static_assert(offsetof(botlib_api_t, AAS_EntityInfo) == 0 * sizeof(void*));
// With pointers of 8 bytes this is byte 176. The first of these checks to fail points at the group
// just before the one it names, since that is the group whose length has changed.
static_assert(offsetof(botlib_api_t, BotActionCommand) == 22 * sizeof(void*));
static_assert(offsetof(botlib_api_t, BotLoadCharacterAtSkill) == 46 * sizeof(void*));
static_assert(offsetof(botlib_api_t, BotCreateChatState) == 53 * sizeof(void*));
// A check for each group also finds changes that cancel out. With one chat slot fewer and one goal
// slot more, this group would start at 72 and fail here, though BotClearMoveState would still be
// at 102.
static_assert(offsetof(botlib_api_t, BotClearGoalState) == 73 * sizeof(void*));
static_assert(offsetof(botlib_api_t, BotClearMoveState) == 102 * sizeof(void*));
static_assert(offsetof(botlib_api_t, BotChooseFightWeapon) == 114 * sizeof(void*));
static_assert(offsetof(botlib_api_t, GeneticParentsAndChildSelection) == 120 * sizeof(void*));
static_assert(offsetof(botlib_api_t, BotLibInitialize) == 121 * sizeof(void*));
static_assert(offsetof(botlib_api_t, Precomp_AddGlobalDefine) == 125 * sizeof(void*));
static_assert(offsetof(botlib_api_t, BotStartFrame) == 130 * sizeof(void*));

// Null, with a message, for another version.
const botlib_api_t* BotLibGetExports(int version, const botlib_services_t& services);

// The same table for the client, which only reads scripts and has no services to give.
const botlib_api_t& BotLib_Api();
