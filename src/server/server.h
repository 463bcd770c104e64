// The server as the engine and the client see it.
#pragma once

struct msg_t;
struct netadr_t;

// What the server needs of the local client and of the host. engine/ fills the table.
struct serverHooks_t {
    // A map is about to be loaded: the client connects to it, and lets go of the hunk.
    void (*prepareClientForMap)() = [] {};
    void (*disconnectClient)() = [] {};

    void (*setConsoleStatus)(const char* text) = [](const char*) {};

    // Blocks until there is input or a packet.
    void (*waitForWork)() = [] {};
};

extern serverHooks_t sv_hooks;

// Registers the server's commands and variables, and hands the bot library its services.
void SV_Init();

// Tells the clients and the masters, and frees all that the server holds. Nothing happens unless it is running.
void SV_Shutdown(const char* reason);

// Runs the game frames that `msec` more milliseconds pay for, then sends snapshots.
void SV_Frame(int msec);

// How long a dedicated server may wait for its next game frame.
int SV_MsecUntilFrame();

// Sends the fragments, queued messages and download blocks that the rates allow. Returns the milliseconds until it
// has more to do.
int SV_SendQueuedPackets();

// A packet from a socket or from the loopback queue, in storage of MAX_RECEIVED_MSGLEN.
void SV_PacketEvent(const netadr_t& from, msg_t& msg);

// serverinfo, systeminfo, tell, say and locations, which exist on a dedicated server only.
void SV_AddDedicatedCommands();
void SV_RemoveDedicatedCommands();

// Offers the tokenized line to the game module; false when it does not take it.
bool SV_GameCommand();

// Also for Hunk_Clear. Nothing happens without a module.
void SV_ShutdownGameModule();
