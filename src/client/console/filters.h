// Regular expressions that keep printed text out of the console.
#pragma once

void Con_InitFilters();
void Con_ShutdownFilters();

// Whether con_filter is set and the text, less its colour codes, matches one of con_filter0 to con_filter9. A pattern
// that does not compile is reported and emptied.
bool Con_IsFiltered(const char* text);

void Con_PrintFilterVersion_f();
