/*
 * Defines the server's shared records and hook table, with their declared defaults.
 */
#include "server/state.h"

#include "server/server.h"

serverLevel_t sv;
serverPersistent_t svs;
serverHooks_t sv_hooks;
