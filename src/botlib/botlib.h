// The bot library as the engine sees it: one entry, which trades the engine's services for the library's functions.
#pragma once

#include "botlib/aas/entities.h"
#include "botlib/aas/map_entities.h"
#include "botlib/aas/navigation.h"
#include "botlib/aas/physics.h"
#include "botlib/aas/prediction.h"
#include "botlib/aas/reachability.h"
#include "botlib/aas/routing.h"
#include "botlib/aas/sampling.h"
#include "botlib/ai/characters.h"
#include "botlib/ai/chat.h"
#include "botlib/ai/chat_text.h"
#include "botlib/ai/weapons.h"
#include "botlib/ai/weights.h"
#include "botlib/library.h"
#include "botlib/script/handles.h"
#include "botlib/script/source.h"
#include "botlib/services.h"

constexpr int BOTLIB_API_VERSION = 2;

// Each slot holds the function of its name, whose header gives the contract.
struct botlib_api_t {
    // Navigation
    decltype(&::AAS_EntityInfo) AAS_EntityInfo = ::AAS_EntityInfo;
    decltype(&::AAS_WorldInitialized) AAS_WorldInitialized = ::AAS_WorldInitialized;
    decltype(&::AAS_PresenceTypeBoundingBox) AAS_PresenceTypeBoundingBox = ::AAS_PresenceTypeBoundingBox;
    decltype(&::AAS_WorldTime) AAS_WorldTime = ::AAS_WorldTime;
    decltype(&::AAS_PointAreaNum) AAS_PointAreaNum = ::AAS_PointAreaNum;
    decltype(&::AAS_ReachAreaIndexAt) AAS_ReachAreaIndexAt = ::AAS_ReachAreaIndexAt;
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
    decltype(&::AAS_PredictClientMotion) AAS_PredictClientMotion = ::AAS_PredictClientMotion;

    // Characters, chat, weapons and breeding
    decltype(&::BotLoadCharacterAtSkill) BotLoadCharacterAtSkill = ::BotLoadCharacterAtSkill;
    decltype(&::BotReleaseCharacter) BotReleaseCharacter = ::BotReleaseCharacter;
    decltype(&::BotCharacteristicAsFloat) BotCharacteristicAsFloat = ::BotCharacteristicAsFloat;
    decltype(&::BotCharacteristicClampedFloat) BotCharacteristicClampedFloat = ::BotCharacteristicClampedFloat;
    decltype(&::BotCharacteristicAsInteger) BotCharacteristicAsInteger = ::BotCharacteristicAsInteger;
    decltype(&::BotCharacteristicClampedInteger) BotCharacteristicClampedInteger = ::BotCharacteristicClampedInteger;
    decltype(&::BotCharacteristicAsString) BotCharacteristicAsString = ::BotCharacteristicAsString;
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
    decltype(&::BotSetChatNameAndClient) BotSetChatNameAndClient = ::BotSetChatNameAndClient;
    decltype(&::BotChooseFightWeapon) BotChooseFightWeapon = ::BotChooseFightWeapon;
    decltype(&::BotCopyWeaponInfo) BotCopyWeaponInfo = ::BotCopyWeaponInfo;
    decltype(&::BotLoadWeaponWeights) BotLoadWeaponWeights = ::BotLoadWeaponWeights;
    decltype(&::BotCreateWeaponState) BotCreateWeaponState = ::BotCreateWeaponState;
    decltype(&::BotDestroyWeaponState) BotDestroyWeaponState = ::BotDestroyWeaponState;
    decltype(&::BotWeaponStateNoOp) BotWeaponStateNoOp = ::BotWeaponStateNoOp;
    decltype(&::GeneticParentsAndChildSelection) GeneticParentsAndChildSelection = ::GeneticParentsAndChildSelection;

    // Scripts
    decltype(&::Precomp_AddGlobalDefine) Precomp_AddGlobalDefine = ::Precomp_AddGlobalDefine;
    decltype(&::Precomp_LoadSourceHandle) Precomp_LoadSourceHandle = ::Precomp_LoadSourceHandle;
    decltype(&::Precomp_FreeSourceHandle) Precomp_FreeSourceHandle = ::Precomp_FreeSourceHandle;
    decltype(&::Precomp_ReadTokenHandle) Precomp_ReadTokenHandle = ::Precomp_ReadTokenHandle;
    decltype(&::Precomp_SourceFileAndLine) Precomp_SourceFileAndLine = ::Precomp_SourceFileAndLine;

    // The library
    decltype(&::BotLibInitialize) BotLibInitialize = ::BotLibInitialize;
    decltype(&::BotLibTeardown) BotLibTeardown = ::BotLibTeardown;
    decltype(&::BotLibSetVariable) BotLibSetVariable = ::BotLibSetVariable;
    decltype(&::BotLibGetVariable) BotLibGetVariable = ::BotLibGetVariable;
    decltype(&::BotStartFrame) BotStartFrame = ::BotStartFrame;
    decltype(&::BotLoadMap) BotLoadMap = ::BotLoadMap;
    decltype(&::BotUpdateEntity) BotUpdateEntity = ::BotUpdateEntity;
};

// Null, with a message, for another version.
const botlib_api_t* BotLibGetExports(int version, const botlib_services_t& services);

// The same table for the client, which only reads scripts and has no services to give.
const botlib_api_t& BotLib_Api();
