// The client's packets: when one is due, and what it holds. Each repeats the user commands of the last few, so that
// a lost one costs nothing.
#include "base/print.h"
#include "client/connection/connection.h"
#include "client/input/user_commands.h"
#include "client/state.h"
#include "client/variables.h"
#include "common/state.h"
#include "network/delta.h"

namespace {

constexpr int MSEC_PER_SECOND = 1000;
constexpr int DOWNLOAD_INTERVAL_MSEC = 50;
constexpr int IDLE_INTERVAL_MSEC = 1000;

struct {
    cvar_t* nodelta;
    cvar_t* showSend;
    cvar_t* maxpackets;
    cvar_t* packetdup;
} sending;

// Age 1 is the packet sent last, since outgoingSequence names the one still to be sent.
const sentPacket_t& RecentPacket(int age) {
    return cl.SentPacket(connection.channel.outgoingSequence - age);
}

bool CanSend() {
    return CL_HasServer() && !connection.playback.active;
}

// A download waits 50 msec, and a connection not yet primed a full second. After that the limit of
// cl_maxpackets still holds, except for a loopback server or a LAN one with forced packets. At 125
// packets a second the gap is 1000 / 125 = 8 msec, at 30 it is 33.
bool IsPacketDue() {
    const int quiet = CL_TimeSince(connection.lastPacketSentTime);
    if (!connection.download.temporaryName.empty()) {
        if (quiet < DOWNLOAD_INTERVAL_MSEC) return false;
    } else if (cls.state < CONN_PRIMED && quiet < IDLE_INTERVAL_MSEC) {
        return false;
    }

    const netchan_t& channel = connection.channel;
    if (NET_IsLoopbackAdr(channel.remoteAddress) || (Cvar_IsOn(cl_vars.lanForcePackets) && channel.isLANAddress))
        return true;
    return CL_TimeSince(RecentPacket(1).realTime) >= MSEC_PER_SECOND / sending.maxpackets->intValue;
}

// Every command not yet acknowledged goes into each packet again. With 7 acknowledged and 9 the
// newest, 8 and 9 are written, each with its number.
void WriteReliableCommands(msg_t& message) {
    const commandRing_t& ring = connection.reliableCommands;
    for (int32_t sequence = connection.reliableAcknowledge + 1; sequence <= ring.sequence; ++sequence) {
        MSG_WriteByte(message, clc_clientCommand);
        MSG_WriteLong(message, sequence);
        MSG_WriteString(message, ring.Text(sequence));
    }
}

// The server makes its deltas from the message that is acknowledged, so that must have brought a snapshot.
bool CanUseDelta() {
    return !Cvar_IsOn(sending.nodelta) && !connection.recording.waiting && cl.snap.valid &&
           cl.snap.messageNum == connection.serverMessageSequence;
}

// Returns the server time of the last one, or 0 without any.
int32_t WriteUserCommands(msg_t& message) {
    // With cl_packetdup at 1, command 100 the newest and 96 the last one known to the packet
    // before the previous, count is 4: 97 to 100 go out.
    int count = cl.commandNumber - RecentPacket(1 + sending.packetdup->intValue).commandNumber;
    if (count < 1) return 0;
    if (count > MAX_PACKET_USERCMDS) {
        Com_Printf("MAX_PACKET_USERCMDS\n");
        // The loop below ends at the newest command, so the cut drops the oldest.
        count = MAX_PACKET_USERCMDS;
    }
    if (Cvar_IsOn(sending.showSend)) Com_Printf("(%i)", count);

    MSG_WriteByte(message, CanUseDelta() ? clc_move : clc_moveNoDelta);
    MSG_WriteByte(message, count);

    // The packet's header already holds both sequence numbers used here, so they must not change
    // between writing it and making the key.
    const commandRing_t& received = connection.serverCommands;
    const int32_t key = connection.checksumFeed ^ connection.serverMessageSequence ^
                        MSG_HashKey(received.Text(received.sequence), USERCMD_KEY_TEXT_LENGTH);
    // The first command is coded against an all-zero one and each later one against its
    // predecessor, so the order of writing matters.
    usercmd_t previous = {};
    for (int32_t number = cl.commandNumber - count + 1; number <= cl.commandNumber; ++number) {
        MSG_WriteDeltaUsercmdKey(message, key, previous, cl.Command(number));
        previous = cl.Command(number);
    }
    return previous.serverTime;
}

void CL_SendUserCmds() {
    std::array<uint8_t, MAX_MSGLEN> storage;
    msg_t message;
    MSG_Init(message, storage);
    MSG_WriteLong(message, cl.serverId);
    MSG_WriteLong(message, connection.serverMessageSequence);
    MSG_WriteLong(message, connection.serverCommands.sequence);
    WriteReliableCommands(message);
    const int32_t lastServerTime = WriteUserCommands(message);

    // Must precede the transmission, while outgoingSequence still names this packet. Later calls
    // find here which commands it covered.
    cl.SentPacket(connection.channel.outgoingSequence) = {cl.commandNumber, lastServerTime, cls.realTime};
    connection.lastPacketSentTime = cls.realTime;
    if (Cvar_IsOn(sending.showSend)) Com_Printf("%i ", message.curSize);
    CL_Netchan_Transmit(connection.channel, message);
}

}  // namespace

void CL_InitSending() {
    sending.nodelta = Cvar_Get("cl_nodelta", "0", CVAR_DEVELOPER_ONLY);
    sending.showSend = Cvar_Get("cl_showSend", "0", CVAR_TEMPORARY);
    // The lower bound of 15 keeps the divisor in IsPacketDue away from zero and the gap at 66 msec
    // or less.
    sending.maxpackets = Cvar_GetInteger("cl_maxpackets", "125", CVAR_ARCHIVE, "15", "125");
    sending.packetdup = Cvar_GetInteger("cl_packetdup", "1", CVAR_ARCHIVE_CHANGED, "0", "5");
}

void CL_SendInput() {
    if (cls.state < CONN_CONNECTED) return;
    if (Cvar_IsOn(com.sv_running) && Cvar_IsOn(com.sv_paused) && Cvar_IsOn(com.cl_paused)) return;

    // The command comes first so that a packet sent in this frame holds it. When no packet is due,
    // commands gather until the next one.
    if (cls.state > CONN_LOADING) CL_CreateUserCmd();
    if (CanSend() && IsPacketDue()) {
        CL_SendUserCmds();
    } else if (Cvar_IsOn(sending.showSend)) {
        Com_Printf(". ");
    }
}

void CL_SendPacketNow(int count) {
    for (int i = 0; i < count && CanSend(); ++i) CL_SendUserCmds();
}

void CL_MakePacketDue() {
    // A second of silence satisfies both waits in IsPacketDue. The cl_maxpackets gap is measured
    // from the sent packet's own record and stays in force.
    connection.lastPacketSentTime = Math_WrapSubtract(cls.realTime, IDLE_INTERVAL_MSEC);
}
