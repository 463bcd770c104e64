// Records as braced blocks of field names and values, read and written by a description of their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "botlib/script/source.h"

constexpr size_t STRING_FIELD_SIZE = 80;

// One kind, and any of the flags.
enum fieldType_t : uint32_t {
    FIELD_CHAR = 1,
    FIELD_INT = 2,  // 32 bits wide, but scripts may give it only 16
    FIELD_FLOAT = 3,
    FIELD_STRING = 4,
    FIELD_STRUCT = 6,
    FIELD_KIND_MASK = 0xff,

    FIELD_ARRAY = 0x100,
    FIELD_BOUNDED = 0x200,
    FIELD_UNSIGNED = 0x400,
};

struct structDesc_t;

struct fieldDesc_t {
    const char* name;
    size_t offset;
    uint32_t type;
    int maxArray = 0;
    float floatMin = 0;
    float floatMax = 0;
    const structDesc_t* subStruct = nullptr;
};

struct structDesc_t {
    size_t size;
    std::span<const fieldDesc_t> fields;
};

// Fields that the text leaves out keep their values, and so do those read before a failure.
bool Struct_Read(precompSource_t& source, const structDesc_t& description, void* record);

// The field of that name, matched case by case; none when there is no such field.
const fieldDesc_t* Struct_FindField(std::span<const fieldDesc_t> fields, std::string_view name);

// The text that Struct_Read makes the record from, and the same written to an open file: false when a write fails.
std::string Struct_WriteText(const structDesc_t& description, const void* record);
bool Struct_Write(fileHandle_t file, const structDesc_t& description, const void* record);
