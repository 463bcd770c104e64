// The engine's running state and the core's variables, for the subsystems to read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "abi/services.h"
#include "common/cvar.h"

constexpr const char* ENGINE_TITLE = "Nemra tolmar2021";
constexpr const char* CONFIG_FILE = "y3config.cfg";

enum cpuFeature_t : uint32_t { CPU_CMOV = 1, CPU_MMX = 2, CPU_SSE = 4, CPU_SSE2 = 8, CPU_SSE41 = 0x20 };

struct coreState_t {
    int frameTime = 0;  // when the current frame began, on the event clock
    bool fullyInitialized = false;
    bool errorEntered = false;  // the clean-up after an error is running
    bool dedicatedMode = false;

    // Written by the platform layer.
    bool windowFocused = true;
    bool windowMinimized = false;

    // From the command line.
    std::string windowTitle = ENGINE_TITLE;
    std::string secondRconPassword;

    // Written by the server and the client, for com_speeds.
    int gameMsec = 0;
    int frontEndMsec = 0;
    int backEndMsec = 0;

    // Each is null until start-up has created it.
    cvar_t* developer = nullptr;
    cvar_t* dedicated = nullptr;
    cvar_t* vm_rtChecks = nullptr;
    cvar_t* journal = nullptr;
    cvar_t* protocol = nullptr;
    cvar_t* maxfps = nullptr;
    cvar_t* maxfpsUnfocused = nullptr;
    cvar_t* yieldCPU = nullptr;
    cvar_t* affinityMask = nullptr;
    cvar_t* logfile = nullptr;
    cvar_t* timescale = nullptr;
    cvar_t* fixedtime = nullptr;
    cvar_t* showtrace = nullptr;
    cvar_t* viewlog = nullptr;
    cvar_t* speeds = nullptr;
    cvar_t* cameraMode = nullptr;
    cvar_t* timedemo = nullptr;
    cvar_t* buildScript = nullptr;
    cvar_t* cl_paused = nullptr;
    cvar_t* cl_packetdelay = nullptr;
    cvar_t* cl_running = nullptr;
    cvar_t* sv_paused = nullptr;
    cvar_t* sv_packetdelay = nullptr;
    cvar_t* sv_running = nullptr;
    cvar_t* version = nullptr;
};

extern coreState_t com;

// Create the variables above: those that must exist before the configuration scripts run, and the rest.
void Com_CreateEarlyCvars();
void Com_CreateFrameCvars();

// The name, the target and the build date.
const char* Com_Version();

// A mask of cpuFeature_t, and the text of sys_cpustring.
uint32_t Com_CpuFeatures();
std::string Com_DescribeCpu();

// Unpredictable bytes; weak ones, with a warning, when the system has no generator.
void Com_RandomBytes(std::span<uint8_t> buffer);

// Seconds since 1970. Also gives the local calendar time when asked.
int32_t Com_LocalTime(localTime_t* calendar);
