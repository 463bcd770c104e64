/*
 * Drains the queue of system events into the client or the command buffer, then hands loopback
 * packets to the client and after it to the server. Input events act at once, while console lines
 * wait until the buffer is executed.
 */
#include <array>

#include "base/error.h"
#include "base/print.h"
#include "client/client.h"
#include "common/events.h"
#include "common/state.h"
#include "engine/frame.h"
#include "network/packet.h"
#include "platform/system.h"
#include "server/server.h"

namespace {

constexpr int SPEEDS_OF_PACKETS = 3;

// Each packet gets a fresh message: handling one may run the event loop again.
void DeliverLoopPackets(netsrc_t side, void (*deliver)(const netadr_t& from, msg_t& message)) {
    std::array<uint8_t, MAX_RECEIVED_MSGLEN> storage;
    netadr_t from;
    msg_t message;
    for (MSG_Init(message, storage); NET_GetLoopPacket(side, from, message); MSG_Init(message, storage))
        deliver(from, message);
}

void Dispatch(const systemEvent_t& event) {
    switch (event.type) {
    case SE_KEY: return CL_KeyEvent(event.value, event.value2 != 0, event.time);
    case SE_CHAR: return CL_CharEvent(event.value);
    case SE_MOUSE: return CL_MouseEvent(event.value, event.value2, event.time);
    case SE_JOYSTICK_AXIS: return CL_JoystickEvent(event.value, event.value2, event.time);
    // The line break ends the command, so that text added later does not run on in the same line.
    case SE_CONSOLE: return Cbuf_AddText(event.payload + '\n');
    default: Com_Error(ERROR_FATAL, "Com_EventLoop: bad event type %i", event.type);
    }
}

}  // namespace

void Com_RunServerPacket(const netadr_t& from, msg_t& message) {
    // Read once, because a packet that changed com_speeds midway could otherwise print a time
    // counted from 0.
    const bool timed = com.speeds->intValue == SPEEDS_OF_PACKETS;
    const int start = timed ? Sys_Milliseconds() : 0;
    SV_PacketEvent(from, message);
    if (timed) Com_Printf("SV_PacketEvent time: %i\n", Sys_Milliseconds() - start);
}

int Com_EventLoop() {
    systemEvent_t event;
    while ((event = Com_GetEvent()).type != SE_NONE) Dispatch(event);

    DeliverLoopPackets(NS_CLIENT, CL_PacketEvent);
    DeliverLoopPackets(NS_SERVER, [](const netadr_t& from, msg_t& message) {
        // With no server running, the packet is still taken off the queue, and dropped.
        if (com.sv_running->intValue) Com_RunServerPacket(from, message);
    });
    // The SE_NONE event that ended the loop carries the time, which RunFrame takes as its frame
    // time.
    return event.time;
}
