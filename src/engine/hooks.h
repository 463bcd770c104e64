// Where the low layers' hooks lead.
#pragma once

// Fills every table of hooks. It comes before anything else.
void Com_ConnectSubsystems();
