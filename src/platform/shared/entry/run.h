// What both entries do with the engine, once the command line is parsed and the console is there.
#pragma once

void Sys_StartEngine();
void Sys_RunFrame();
