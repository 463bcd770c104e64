// Where a client is, by the table of address ranges in ip4db.dat.
#pragma once

#include <string>
#include <string_view>

#include "network/address.h"

constexpr const char* LAN_COUNTRY_CODE = "**";

// Two letters, LAN_COUNTRY_CODE, or empty when unknown. The table is loaded when it is first needed.
std::string SV_CountryCode(const netadr_t& address);

const char* SV_CountryName(std::string_view code);

void SV_FreeCountryTable();
