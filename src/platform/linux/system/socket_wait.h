// How the sockets are waited on. The console's input is watched too: a line typed while a server sleeps ends the
// sleep, and a wait that found nothing to read there spares the console its own look for a moment after.
#pragma once

// The descriptor to watch from now on, or -1 for none. A wait that finds it readable leaves it out of the waits
// after, so that input that nobody reads cannot keep waking them, until it is watched again.
void Sys_WatchConsoleInput(int descriptor);

// True when a wait ended less than a moment ago and found nothing to read on the console: a look now would find
// nothing either, and what is typed from now on ends the next wait.
bool Sys_ConsoleInputQuiet();

// To be called before the descriptor is closed, so that no later wait takes a new one of that number for it.
void Sys_StopAwaiting(int descriptor);
