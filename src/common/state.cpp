/*
 * Holds the engine's shared state and fills its variable pointers, and answers questions about the
 * version, the processor, random bytes and the time. Com_CreateEarlyCvars and Com_CreateFrameCvars
 * store what they create in `com`, where other code reads it; a pointer must not be followed
 * before its function has run. The processor queries share AskCpu, which runs the CPUID
 * instruction anew for each call.
 */
#include "common/state.h"

#include <cpuid.h>

#include <array>
#include <ctime>

#include "base/bytes.h"
#include "base/print.h"
#include "base/random.h"
#include "common/hooks.h"
#include "platform/system.h"

coreState_t com;
coreHooks_t com_hooks;

namespace {

// For settings that are meant to be saved only once they differ from their default.
constexpr uint32_t ARCHIVE_IF_CHANGED = CVAR_ARCHIVE | CVAR_ARCHIVE_IF_CHANGED;

enum cpuidLeaf_t { CPUID_VENDOR, CPUID_FEATURES };

struct cpuidAnswer_t {
    unsigned eax, ebx, ecx, edx;
};

// __get_cpuid leaves the registers alone when the processor lacks the leaf. The answer therefore
// starts zeroed, and an unsupported leaf reads as having no features.
cpuidAnswer_t AskCpu(cpuidLeaf_t leaf) {
    cpuidAnswer_t answer = {};
    __get_cpuid(leaf, &answer.eax, &answer.ebx, &answer.ecx, &answer.edx);
    return answer;
}

}  // namespace

// Start-up has applied the command line's "set" lines, so these may be write-protected from their first moment.
void Com_CreateEarlyCvars() {
    com.developer = Cvar_GetInteger("developer", "0", CVAR_TEMPORARY, nullptr, nullptr);
    // The default is 1 + 2 + 4 + 8, so all four checks are on unless the command line says
    // otherwise.
    com.vm_rtChecks = Cvar_GetInteger("vm_rtChecks", "15", CVAR_INIT_ONLY | CVAR_PROTECTED, "0", "15");
    Cvar_SetDescription(com.vm_rtChecks,
                        "Runtime checks in compiled vm code, bitmask:\n 1 - program stack overflow\n"
                        " 2 - opcode stack overflow\n 4 - jump target range\n 8 - data read/write range");
    com.journal = Cvar_GetInteger("journal", "0", CVAR_INIT_ONLY | CVAR_PROTECTED, "0", "2");

    Cvar_Get("sv_master1", "master1.nemra.invalid", CVAR_INIT_ONLY);
    Cvar_Get("sv_master2", "master2.nemra.invalid", CVAR_INIT_ONLY);
    Cvar_Get("sv_master3", "master3.nemra.invalid", CVAR_INIT_ONLY);

    // Got as read-only, it would lose the command line's value.
    com.protocol = Cvar_GetInteger("protocol", "68", 0, "0", nullptr);
    // The flags are added to those the variable already has, after its value has been settled.
    com.protocol->flags |= CVAR_ROM | CVAR_SERVERINFO;
}

void Com_CreateFrameCvars() {
    com.maxfps = Cvar_GetInteger("com_maxfps", "125", 0, "0", "1000");
    com.maxfpsUnfocused = Cvar_GetInteger("com_maxfpsUnfocused", "60", ARCHIVE_IF_CHANGED, "0", "1000");
    com.yieldCPU = Cvar_GetInteger("com_yieldCPU", "1", ARCHIVE_IF_CHANGED, "0", "16");
    com.affinityMask = Cvar_Get("com_affinityMask", "0", ARCHIVE_IF_CHANGED);
    // Cleared so that the value found at creation doesn't count as a change still to be acted on.
    com.affinityMask->modified = false;
    Cvar_Get("com_blood", "1", ARCHIVE_IF_CHANGED);

    com.logfile = Cvar_GetInteger("logfile", "0", CVAR_TEMPORARY, "0", "4");
    Cvar_SetDescription(com.logfile,
                        "System console logging:\n 0 - disabled\n 1 - overwrite mode, buffered\n"
                        " 2 - overwrite mode, synced\n 3 - append mode, buffered\n 4 - append mode, synced\n");

    com.timescale = Cvar_GetFloat("timescale", "1", CVAR_CHEAT | CVAR_SYSTEMINFO, "0", nullptr);
    com.fixedtime = Cvar_Get("fixedtime", "0", CVAR_CHEAT);
    com.showtrace = Cvar_Get("com_showtrace", "0", CVAR_CHEAT);
    com.viewlog = Cvar_Get("viewlog", "0", 0);
    com.speeds = Cvar_Get("com_speeds", "0", 0);
    com.cameraMode = Cvar_Get("com_cameraMode", "0", CVAR_CHEAT);
    com.timedemo = Cvar_GetInteger("timedemo", "0", 0, "0", "1");

    com.cl_paused = Cvar_Get("cl_paused", "0", CVAR_ROM);
    com.cl_packetdelay = Cvar_Get("cl_packetdelay", "0", CVAR_CHEAT);
    // They show what runs, and the engine decides by them: a module's forced set would make it start a server or a
    // client twice, or shut down one that never ran.
    com.cl_running = Cvar_Get("cl_running", "0", CVAR_ROM | CVAR_NO_COMPLETION | CVAR_PROTECTED);
    com.sv_paused = Cvar_Get("sv_paused", "0", CVAR_ROM);
    com.sv_packetdelay = Cvar_Get("sv_packetdelay", "0", CVAR_CHEAT);
    com.sv_running = Cvar_Get("sv_running", "0", CVAR_ROM | CVAR_NO_COMPLETION | CVAR_PROTECTED);

    com.buildScript = Cvar_Get("com_buildScript", "0", 0);
    Cvar_Get("com_errorMessage", "", CVAR_ROM | CVAR_KEEP_ON_RESTART);
    Cvar_Get("in_numpadbug", "1", CVAR_ARCHIVE);
    Cvar_Get("com_protocol", "68", CVAR_INIT_ONLY | CVAR_SERVERINFO);
    Cvar_Get("com_introplayed", "1", CVAR_ARCHIVE);
    Cvar_Get("com_skipKeshLogo", "1", CVAR_ARCHIVE);

    com.version = Cvar_Get("version", Com_Version(), CVAR_SERVERINFO | CVAR_ROM | CVAR_PROTECTED);
    Cvar_Get("//trap_GetValue", "700", CVAR_ROM | CVAR_PROTECTED | CVAR_NO_COMPLETION);
}

// The text is built on the first call and kept in a static, so the pointer stays good for later
// callers. The date is the day on which this source was compiled.
const char* Com_Version() {
    static const std::string version = std::string{ENGINE_TITLE} + ' ' + Sys_PlatformTag() + ' ' + __DATE__;
    return version.c_str();
}

// Every x86-64 processor has CMOV, MMX, SSE and SSE2, so SSE4.1 alone is asked for. The mask is 1
// + 2 + 4 + 8 = 15 without it and 15 + 32 = 47 with it.
uint32_t Com_CpuFeatures() {
    constexpr uint32_t ON_EVERY_X86_64 = CPU_CMOV | CPU_MMX | CPU_SSE | CPU_SSE2;
    return AskCpu(CPUID_FEATURES).ecx & bit_SSE4_1 ? ON_EVERY_X86_64 | CPU_SSE41 : ON_EVERY_X86_64;
}

std::string Com_DescribeCpu() {
    const cpuidAnswer_t answer = AskCpu(CPUID_VENDOR);
    // CPUID spreads the twelve letters of the vendor name over EBX, EDX and ECX in this order, not
    // in that of the struct.
    const std::array vendor = {answer.ebx, answer.edx, answer.ecx};
    return std::string{"64-bit "}
        .append(Bytes_AsText(Bytes_OfArray(vendor)))
        .append(Com_CpuFeatures() & CPU_SSE41 ? " w/ SSE4.1" : "");
}

void Com_RandomBytes(std::span<uint8_t> buffer) {
    if (Sys_RandomBytes(buffer)) return;

    Com_Printf("^3Com_RandomBytes: using weak randomization\n");
    Rand_SeedShared(static_cast<uint32_t>(std::time(nullptr) + Com_Microseconds()));
    // Every byte is written again, so nothing depends on what the failed system call left in the
    // buffer.
    for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(Rand_Shared());
}

int32_t Com_LocalTime(localTime_t* calendar) {
    const std::time_t now = std::time(nullptr);
    // Null both when no calendar is wanted and when the conversion fails; in either case the
    // calendar is left untouched and the seconds are still returned. The result points to storage
    // that the C library reuses, so the fields are copied out at once. As in std::tm, months count
    // from 0 and years from 1900.
    const std::tm* local = calendar ? std::localtime(&now) : nullptr;
    if (local) {
        *calendar = {local->tm_sec,  local->tm_min,  local->tm_hour, local->tm_mday, local->tm_mon,
                     local->tm_year, local->tm_wday, local->tm_yday, local->tm_isdst};
    }
    return static_cast<int32_t>(now);
}
