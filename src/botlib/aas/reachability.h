// Working out the ways from area to area, a slice in each frame, for a file that comes without them.
#pragma once

// After a map is loaded and the physics are read. There is work when the file has no reachabilities or the library
// variable "forcereachability" is set.
void AAS_ReachabilitySetup();

// Does a slice, and prints the progress. False when nothing was left to do.
bool AAS_ReachabilityWorkStep();

// Drops unfinished work.
void AAS_ReachabilityShutdown();

// How many reachabilities leave the area. A number out of range is printed and gives 0.
int AAS_AreaReachability(int area);
