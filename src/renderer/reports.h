// What the renderer tells of itself on the console.
#pragma once

void R_PrintDeviceReport();
void R_PrintGammaSummary();

// The line that r_speeds asks for. The back end's figures are those of the frame before.
void R_PrintSpeeds();

void R_GfxInfo_f();
void R_VkInfo_f();
