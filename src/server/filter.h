// The connection filter: rules in a file that refuse clients by their user info, their name and the date.
#pragma once

#include <string>

#include "network/address.h"

// The text to refuse the client with; empty to let it in.
std::string SV_FilterCheck(const char* userinfo, const netadr_t& address);

// Loads the file that sv_filter names if it has changed, and takes the rules whose date has passed out of it.
void SV_FilterUpdate();

// The commands filter and filtercmd.
void SV_Filter_f();
void SV_FilterCmd_f();
