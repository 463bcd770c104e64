// The client's three records, by how long they live: until shutdown, for one connection, for one game state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "abi/cgame.h"
#include "abi/client.h"
#include "abi/scene.h"
#include "abi/video_config.h"
#include "base/info.h"
#include "base/scalar.h"
#include "base/text.h"
#include "filesystem/files.h"
#include "network/channel.h"
#include "network/protocol.h"

// In pixels.
struct characterSizes_t {
    int smallWidth = 8;
    int smallHeight = 16;
    int big = 16;
};

struct display_t {
    video_config_t config = {};
    refHandle_t characterShader = 0;
    refHandle_t whiteShader = 0;
    refHandle_t consoleShader = 0;
    characterSizes_t characters;

    // Where the 640 x 480 screen lies in the window when it keeps its shape.
    float scale = 0;
    float biasX = 0;
    float biasY = 0;

    // The size of what the renderer reads back.
    int captureWidth = 0;
    int captureHeight = 0;
};

struct clientSystemRecord_t {
    clientConnState_t state = CONN_UNINITIALIZED;
    std::string serverName;  // as typed
    netadr_t rconAddress;

    int realTime = 0;  // the sum of all frame times
    int frameTime = 0;
    int realFrameTime = 0;  // not scaled
    int frameCount = 0;

    bool disconnecting = false;
    bool shuttingDown = false;

    // A server may move the client to its own game directory, which is undone if the game never starts.
    bool gameSwitch = false;
    std::optional<std::string> savedGameDirectory;
    bool noGameRestart = false;  // the next disconnect leaves the directory as it is

    bool rendererStarted = false;
    bool soundStarted = false;
    bool soundRegistered = false;
    bool uiStarted = false;
    std::optional<int> lastModuleStart;  // on Sys_Milliseconds
    bool reloadModule = false;           // the next video restart starts the client-game module in any state

    display_t display;
};

// Commands by the low bits of their sequence number.
struct commandRing_t {
    std::array<std::array<char, MAX_STRING_CHARS>, MAX_RELIABLE_COMMANDS> slots = {};
    int32_t sequence = 0;  // of the latest

    std::array<char, MAX_STRING_CHARS>& Slot(int32_t number) { return slots[number & RELIABLE_MASK]; }
    const char* Text(int32_t number) const { return slots[number & RELIABLE_MASK].data(); }
};

// The bits of cl_allowDownload and sv_allowDownload.
enum downloadFlag_t : int {
    DOWNLOAD_ENABLED = 1,
    DOWNLOAD_NO_REDIRECT = 2,
    DOWNLOAD_NO_UDP = 4,
    DOWNLOAD_STAY_CONNECTED = 8,
};

// The client's transfer of an archive from the server's web address; its handles are the HTTP library's.
struct httpTransfer_t;
struct httpTransferDeleter_t {
    void operator()(httpTransfer_t* transfer) const;
};

struct pakDownloads_t {
    int serverFlags = 0;
    std::string serverUrl;

    std::string waiting;  // "@remote@local" for each archive still to come
    bool restartPending = false;
    bool httpUsed = false;
    bool httpAvailable = false;
    bool disconnectedForHttp = false;  // the server has been left for the time of the transfer
    std::unique_ptr<httpTransfer_t, httpTransferDeleter_t> http;

    // The archive that is arriving. Its names include the game directory.
    std::string name;
    std::string temporaryName;
    File file;
    int expectedBlock = 0;
    int receivedBytes = 0;
};

struct demoRecording_t {
    bool active = false;
    bool waiting = false;       // for a snapshot that is no delta
    bool fitsLegacy = false;    // it holds nothing that protocol 68 lacks
    bool singlePlayer = false;  // no note of it is shown
    bool explicitName = false;  // the user named it, so it replaces a file of that name
    File file;
    std::string name;  // "demos/..." without extension
    std::string displayName;
    std::string failure;  // why the first write that failed did, in the system's words
    int32_t lastWrittenCommand = 0;

    // What a recording made during playback writes its snapshots against.
    int32_t messageCounter = 0;
    bool deltaAllowed = false;
    int32_t lastSnapshotMessage = 0;
    playerState_t lastPlayer = {};
    std::vector<entityState_t> lastEntities;  // in rising order of number
};

struct demoPlayback_t {
    bool active = false;
    File file;
    bool firstFrameSkipped = false;
    std::optional<int> timeDemoStart;  // on Sys_Milliseconds
    int timeDemoFrames = 0;
    int timeDemoBaseTime = 0;
};

// What the last message from the server held.
enum messageContent_t : int { MESSAGE_GAMESTATE = 1, MESSAGE_SNAPSHOT = 2, MESSAGE_COMMAND = 4 };

struct connectionRecord_t {
    netadr_t serverAddress;
    int32_t challenge = 0;
    bool compat = false;  // protocol 68
    int connectTime = 0;  // when the last request of the handshake went out
    int connectPacketCount = 0;
    std::string serverMessage;  // the last connectionless text, for the connection screen

    netchan_t channel;
    int lastPacketSentTime = 0;
    int lastPacketTime = 0;
    int32_t serverMessageSequence = 0;
    int messageContent = 0;

    int32_t clientNum = 0;
    int32_t checksumFeed = 0;
    bool pureServer = false;
    bool cheatsAllowed = false;

    commandRing_t reliableCommands;
    int32_t reliableAcknowledge = 0;

    commandRing_t serverCommands;
    std::array<bool, MAX_RELIABLE_COMMANDS> serverCommandApplied = {};  // a later game state holds its change already
    int32_t lastExecutedServerCommand = 0;
    std::string bigConfigstring;  // a "cs" command that is arriving in pieces

    pakDownloads_t download;
    demoRecording_t recording;
    demoPlayback_t playback;
};

constexpr int MAX_PARSE_ENTITIES = 8192;
constexpr int32_t NO_DELTA = -1;
constexpr int UNKNOWN_PING = 999;

struct clientSnap_t {
    bool valid = false;
    int32_t flags = 0;
    int32_t serverTime = 0;
    int32_t messageNum = 0;
    int32_t deltaNum = 0;  // or NO_DELTA
    int ping = 0;
    int areaBytes = 0;
    std::array<uint8_t, AREA_MASK_BYTES> areaMask = {};
    playerState_t player = {};
    int entityCount = 0;
    int64_t firstEntity = 0;  // in the ring of parsed entities
    int32_t serverCommandSequence = 0;
};

struct sentPacket_t {
    int32_t commandNumber = 0;
    int32_t serverTime = 0;  // of its last user command
    int realTime = 0;
};

struct mouseMotion_t {
    int x = 0;
    int y = 0;
};

enum joystickAxis_t { JOYSTICK_SIDE, JOYSTICK_FORWARD, JOYSTICK_UP, JOYSTICK_AXIS_COUNT = 6 };

struct clientGameRecord_t {
    gameState_t gameState = {};
    int32_t serverId = NO_SERVER_ID;
    int silentFrames = 0;  // in a row beyond cl_timeout

    std::array<entityState_t, MAX_GAME_ENTITIES> baselines = {};
    std::array<bool, MAX_GAME_ENTITIES> hasBaseline = {};

    clientSnap_t snap;  // the latest valid one
    std::array<clientSnap_t, PACKET_BACKUP> snapshots = {};
    std::array<entityState_t, MAX_PARSE_ENTITIES> parsedEntities = {};
    int64_t parsedEntityCount = 0;  // ever
    bool newSnapshots = false;

    int32_t serverTime = 0;  // what the module draws
    int32_t oldServerTime = 0;
    int32_t oldFrameServerTime = 0;  // of the previous frame's snapshot
    int32_t serverTimeDelta = 0;     // server time less real time
    bool extrapolated = false;       // a frame has run out of snapshots since the delta was last adjusted

    mouseMotion_t mouse;
    mouseMotion_t previousMouse;
    std::array<int, JOYSTICK_AXIS_COUNT> joystick = {};
    vector3_t viewAngles = {};
    int32_t moduleCommandValue = 0;
    float moduleSensitivity = 0;

    std::array<usercmd_t, USERCMD_BACKUP> commands = {};
    int32_t commandNumber = 0;
    std::array<sentPacket_t, PACKET_BACKUP> sentPackets = {};

    clientSnap_t& Snapshot(int32_t messageNum) { return snapshots[messageNum & PACKET_MASK]; }
    entityState_t& ParsedEntity(int64_t index) { return parsedEntities[index % MAX_PARSE_ENTITIES]; }
    usercmd_t& Command(int32_t number) { return commands[number & (USERCMD_BACKUP - 1)]; }
    sentPacket_t& SentPacket(int32_t sequence) { return sentPackets[sequence & PACKET_MASK]; }
    const char* Configstring(int index) const { return gameState.text + gameState.offsets[index]; }
};

extern clientSystemRecord_t cls;
extern connectionRecord_t connection;
extern clientGameRecord_t cl;

// Assigning {} would build a record of megabytes on the stack first.
template <class Record>
void CL_ClearRecord(Record& record) {
    std::destroy_at(&record);
    std::construct_at(&record);
}

inline int CL_TimeSince(int realTime) {
    return Math_WrapSubtract(cls.realTime, realTime);
}

// Whether there is a channel to a server, or a demo in its place.
inline bool CL_HasServer() {
    return cls.state >= CONN_CONNECTED && cls.state != CONN_CINEMATIC;
}

// Keeps a flag set until the scope is left, by an error too.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag, bool value = true) : flag_{flag} { flag_ = value; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};
