/*
 * Defines the one `ri` through which the renderer calls the engine.
 */
#include "renderer/imports.h"

refImports_t ri;
