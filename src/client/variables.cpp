/*
 * Creates the client's console variables and keeps the handles that client code reads through
 * cl_vars. CL_CreateVariables runs four creators, one for each subject, and then registers a table
 * of further variables whose handles it drops. Until it has run, the fields of cl_vars are null,
 * so whatever dereferences them has to come later. CL_IsPaused does not depend on cl_vars; it
 * reads a variable held in the common state.
 */
#include "client/variables.h"

#include "base/text.h"
#include "common/state.h"
#include "filesystem/search_path.h"

clientVariables_t cl_vars;

namespace {

struct plainVariable_t {
    const char* name;
    const char* defaultValue;
    uint32_t flags;
};

// Cvar_Get's result is dropped for these, so a reader has to find them by name. A variable that is
// wanted through cl_vars belongs in one of the creators below instead.
constexpr plainVariable_t VARIABLES_OF_OTHERS[] = {
    {"cl_motd", "0", 0},
    {"cl_motdString", "", CVAR_ROM},
    {"cg_autoswitch", "1", CVAR_ARCHIVE},
    {"cg_viewsize", "100", CVAR_ARCHIVE_CHANGED},
    {"cg_stereoSeparation", "0", CVAR_ROM},

    {"name", "UnnamedPlayer", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"rate", "25000", CVAR_USERINFO | CVAR_ARCHIVE},
    {"snaps", "125", CVAR_USERINFO | CVAR_ARCHIVE},
    {"model", "tovrak", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"headmodel", "tovrak", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"team_model", "tovrak", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"team_headmodel", "tovrak", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"color1", "4", CVAR_USERINFO | CVAR_ARCHIVE},
    {"color2", "5", CVAR_USERINFO | CVAR_ARCHIVE},
    {"handicap", "100", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"sex", "male", CVAR_USERINFO | CVAR_ARCHIVE_CHANGED},
    {"password", "", CVAR_USERINFO},
    {"cg_predictItems", "1", CVAR_USERINFO | CVAR_ARCHIVE},
};

void CreateConnectionVariables() {
    cl_vars.timeout = Cvar_GetInteger("cl_timeout", "200", 0, "5", nullptr);
    cl_vars.autoNudge = Cvar_GetFloat("cl_autoNudge", "0", CVAR_TEMPORARY, "0", "1");
    cl_vars.timeNudge = Cvar_GetInteger("cl_timeNudge", "0", CVAR_TEMPORARY, "-250", "250");
    // Cvar_Get takes no limits, unlike the calls above, so whoever reads these has to cope with
    // any text that a user sets.
    cl_vars.shownet = Cvar_Get("cl_shownet", "0", CVAR_TEMPORARY);
    cl_vars.showTimeDelta = Cvar_Get("cl_showTimeDelta", "0", CVAR_TEMPORARY);
    cl_vars.rconPassword = Cvar_Get("rconPassword", "", CVAR_TEMPORARY);
    cl_vars.rconAddress = Cvar_Get("rconAddress", "", 0);
    cl_vars.activeAction = Cvar_Get("activeAction", "", CVAR_TEMPORARY);
    cl_vars.serverStatusResendTime = Cvar_Get("cl_serverStatusResendTime", "750", 0);
    cl_vars.maxPing = Cvar_Get("cl_maxPing", "800", CVAR_ARCHIVE_CHANGED);
    cl_vars.lanForcePackets = Cvar_Get("cl_lanForcePackets", "1", CVAR_ARCHIVE_CHANGED);
    cl_vars.guidServerUniq = Cvar_Get("cl_guidServerUniq", "1", CVAR_ARCHIVE_CHANGED);
    cl_vars.reconnectArgs = Cvar_Get("cl_reconnectArgs", "", CVAR_ARCHIVE_CHANGED | CVAR_NO_COMPLETION);
}

void CreateDisplayVariables() {
    cl_vars.noprint = Cvar_Get("cl_noprint", "0", 0);
    // One string carries four numbers, so a reader has to split it before use.
    cl_vars.conColor = Cvar_Get("cl_conColor", "60 60 70 220", 0);
    cl_vars.con_scale = Cvar_Get("con_scale", "1", CVAR_ARCHIVE_CHANGED);
    cl_vars.inGameVideo = Cvar_Get("r_inGameVideo", "1", CVAR_ARCHIVE_CHANGED);
    Cvar_SetDescription(cl_vars.inGameVideo, "Controls whether in game video should be draw");
}

void CreateRecordingVariables() {
    cl_vars.autoRecordDemo = Cvar_Get("cl_autoRecordDemo", "0", CVAR_ARCHIVE);
    // The lower limit keeps out zero, for which a frame would have no duration. At 25 a frame
    // lasts 40 ms, at the upper limit 1 ms.
    cl_vars.aviFrameRate = Cvar_GetInteger("cl_aviFrameRate", "25", CVAR_ARCHIVE, "1", "1000");
    cl_vars.aviMotionJpeg = Cvar_Get("cl_aviMotionJpeg", "1", CVAR_ARCHIVE);
    cl_vars.forceavidemo = Cvar_Get("cl_forceavidemo", "0", 0);
    // The two literals join into one string; the space that ends the first keeps its last option
    // apart from "-codec:a".
    cl_vars.aviPipeFormat = Cvar_Get("cl_aviPipeFormat",
                                     "-preset medium -crf 23 -vcodec libx264 -flags +cgop -pix_fmt yuv420p -bf 2 "
                                     "-codec:a aac -strict -2 -b:a 160k -r:a 22050 -movflags faststart",
                                     CVAR_ARCHIVE);
}

void CreateDownloadVariables() {
    cl_vars.allowDownload = Cvar_Get("cl_allowDownload", "0", CVAR_ARCHIVE_CHANGED);
    cl_vars.mapAutoDownload = Cvar_Get("cl_mapAutoDownload", "1", CVAR_ARCHIVE);
    cl_vars.dl_source = Cvar_Get("dl_source", "https://maps.nemra.invalid/maps/download/%m", CVAR_ARCHIVE);
    cl_vars.dl_usebasey3 = Cvar_GetInteger("dl_usebasey3", "0", CVAR_ARCHIVE_CHANGED, "0", "1");
    // The directory's name is put in once, at creation, so the file system has to know it by now.
    Cvar_SetDescription(cl_vars.dl_usebasey3,
                        Str_FormatTemp("Save downloads initiated by \\dlmap and \\download commands in:\n"
                                       " 0 - current game directory\n 1 - fs_basegame (%s) directory\n",
                                       FS_GetBaseGameDir()));
}

}  // namespace

// No creator reads what another one makes, so they do not depend on their order.
void CL_CreateVariables() {
    CreateConnectionVariables();
    CreateDisplayVariables();
    CreateRecordingVariables();
    CreateDownloadVariables();
    for (const plainVariable_t& variable : VARIABLES_OF_OTHERS)
        Cvar_Get(variable.name, variable.defaultValue, variable.flags);
}

// Going from 1 back to 0 leaves intValue 0 but modified set, so the answer stays true until that
// flag is cleared elsewhere.
bool CL_IsPaused() {
    return com.cl_paused->intValue != 0 || com.cl_paused->modified;
}
