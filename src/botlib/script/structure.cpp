/*
 * Turns records in memory into text and back, guided wholly by tables of field descriptions.
 * Struct_Read looks up the row for a name and sends the value through ReadArray or ReadElement to
 * a reader for its kind, which stores it at the record's base plus the row's offset; a nested
 * structure leads back into Struct_Read. Writing mirrors this, with Struct_WriteWithIndent and
 * WriteElement calling each other. The first failure ends the whole read, as each reader passes
 * false up. Offsets, sizes and array lengths are taken from the tables unchecked, so they must fit
 * the real record.
 */
#include "botlib/script/structure.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/scalar.h"
#include "base/text.h"

namespace {

// The flags share the word with the kind: a bounded char, 0x201, still gives FIELD_CHAR.
uint32_t KindOf(const fieldDesc_t& field) {
    return field.type & FIELD_KIND_MASK;
}

// Also the step from one array element to the next, so a structure's size must count the padding
// at its end, as sizeof does.
size_t ElementSize(const fieldDesc_t& field) {
    switch (KindOf(field)) {
    case FIELD_CHAR: return sizeof(char);
    case FIELD_STRING: return STRING_FIELD_SIZE;
    case FIELD_STRUCT: return field.subStruct ? field.subStruct->size : 0;
    default: return sizeof(int32_t);
    }
}

// Both limits are themselves allowed. Without FIELD_BOUNDED they are not looked at.
bool IsOutOfBounds(const fieldDesc_t& field, float value) {
    return (field.type & FIELD_BOUNDED) && (value < field.floatMin || value > field.floatMax);
}

// A token read as a float is refused by a field of any other kind, even when it has no fraction.
// The reverse is allowed: StoreInteger converts whole numbers for float fields.
bool StoreFloat(precompSource_t& source, const fieldDesc_t& field, float value, uint8_t* place) {
    if (KindOf(field) != FIELD_FLOAT) return Precomp_SourceError(source, "unexpected float");
    if (IsOutOfBounds(field, value))
        return Precomp_SourceError(source, "float out of range [%f, %f]", field.floatMin, field.floatMax);
    Bytes_Store(place, value);
    return true;
}

bool StoreInteger(precompSource_t& source, const fieldDesc_t& field, long long value, uint8_t* place) {
    if (KindOf(field) == FIELD_FLOAT) {
        // Tested before StoreFloat tests it again, because the message here names the value: 2 in
        // a field bounded to 0..1 is reported as "value 2".
        if (!IsOutOfBounds(field, static_cast<float>(value)))
            return StoreFloat(source, field, static_cast<float>(value), place);
        return Precomp_SourceError(source, "value %lld out of range [%f, %f]", value, field.floatMin, field.floatMax);
    }

    // The count of values gives the range: a signed char has 256, so -128..127; an unsigned int
    // field has 65536, so 0..65535.
    const int valueCount = KindOf(field) == FIELD_CHAR ? UINT8_MAX + 1 : UINT16_MAX + 1;
    int minimum = field.type & FIELD_UNSIGNED ? 0 : -valueCount / 2;
    int maximum = minimum + valueCount - 1;
    if (field.type & FIELD_BOUNDED) {
        // Bounds can narrow the range of the type but not widen it: a signed char bounded to
        // -200..50 takes -128..50.
        minimum = Math_FloatToInt(std::max<double>(minimum, field.floatMin));
        maximum = Math_FloatToInt(std::min<double>(maximum, field.floatMax));
    }
    if (value < minimum || value > maximum) {
        return Precomp_SourceError(source, "value %lld out of range [%d, %d]", value, minimum, maximum);
    }

    if (KindOf(field) == FIELD_CHAR) {
        *place = static_cast<uint8_t>(value);
    } else {
        // The cast keeps the stored type the same as the int32_t that ElementSize steps by and
        // WriteElement loads.
        Bytes_Store(place, static_cast<int32_t>(value));
    }
    return true;
}

// A minus sign is a token of its own, so a negative number takes two reads. Only one sign is
// taken: after it, another punctuation fails the number test.
bool Struct_ReadNumber(precompSource_t& source, const fieldDesc_t& field, uint8_t* place) {
    parseToken_t token;
    if (!Precomp_ExpectAny(source, token)) return false;

    const bool negative = token.type == TOKEN_PUNCTUATION;
    if (negative) {
        // Any punctuation is refused here, a minus too, so even -0 is an error for an unsigned
        // field.
        if (field.type & FIELD_UNSIGNED)
            return Precomp_SourceError(source, "expected unsigned value, found %s", token.text.c_str());
        if (!token.Is(PUNCT_MINUS)) return Precomp_SourceError(source, "unexpected punctuation %s", token.text.c_str());
        if (!Precomp_ExpectAny(source, token)) return false;
    }

    if (token.type != TOKEN_NUMBER) return Precomp_SourceError(source, "expected number, found %s", token.text.c_str());
    if (token.subtype & NUMBER_FLOAT)
        return StoreFloat(source, field, negative ? -token.floatValue : token.floatValue, place);
    return StoreInteger(source, field, (negative ? -1LL : 1LL) * token.intValue, place);
}

bool Struct_ReadChar(precompSource_t& source, const fieldDesc_t& field, uint8_t* place) {
    parseToken_t token;
    if (!Precomp_ExpectAny(source, token)) return false;

    if (token.type == TOKEN_LITERAL) {
        *place = Script_StripSingleQuotes(token.text)[0];
        return true;
    }
    // The token goes back so that Struct_ReadNumber sees the value from its start, with its sign.
    Precomp_UnreadToken(source);
    return Struct_ReadNumber(source, field, place);
}

// The copy is told that it has STRING_FIELD_SIZE bytes, whatever the record holds there, so the
// member must be a char array of that size.
bool Struct_ReadString(precompSource_t& source, uint8_t* place) {
    parseToken_t token;
    if (!Precomp_ExpectType(source, TOKEN_STRING, 0, token)) return false;
    Y_strncpyz({reinterpret_cast<char*>(place), STRING_FIELD_SIZE}, Script_StripDoubleQuotes(token.text));
    return true;
}

bool ReadElement(precompSource_t& source, const fieldDesc_t& field, uint8_t* place) {
    switch (KindOf(field)) {
    case FIELD_CHAR: return Struct_ReadChar(source, field, place);
    case FIELD_STRING: return Struct_ReadString(source, place);
    case FIELD_STRUCT:
        if (!field.subStruct) return Precomp_SourceError(source, "BUG: no sub structure defined");
        return Struct_Read(source, *field.subStruct, place);
    default: return Struct_ReadNumber(source, field, place);
    }
}

// Elements that the text leaves out keep their values, and nothing records how many were given.
bool ReadArray(precompSource_t& source, const fieldDesc_t& field, uint8_t* place) {
    if (!Precomp_ExpectString(source, "{")) return false;

    for (int i = 0; i < field.maxArray; ++i) {
        // Looking for the brace before each element allows an empty array and a comma after the
        // last element.
        if (Precomp_CheckString(source, "}")) return true;

        parseToken_t token;
        if (!ReadElement(source, field, place + i * ElementSize(field)) || !Precomp_ExpectAny(source, token))
            return false;
        if (token.Is(PUNCT_CLOSE_BRACE)) return true;
        if (!token.Is(PUNCT_COMMA))
            return Precomp_SourceError(source, "expected a comma, found %s", token.text.c_str());
    }
    // Reached when a comma follows the last element that fits. With maxArray 2, "{1,2,}" passes
    // here and "{1,2,3}" fails at the 3.
    return Precomp_ExpectString(source, "}");
}

// The zeros go first and then a bare point: 2.500000 becomes 2.5, and 3.000000 becomes 3. The
// point stops the stripping, so 100 keeps its zeros. Values that round to nothing in six decimals
// come out as zero.
std::string Struct_WriteFloat(float value) {
    std::string text = Str_Format("%f", value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
    return text;
}

// Quotes, backslashes and line feeds get a backslash, and the line feed is then written as the
// letter n, so the string stays on one line.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '\n') quoted += '\\';
        quoted += c == '\n' ? 'n' : c;
    }
    return quoted + '"';
}

std::string Struct_WriteWithIndent(const structDesc_t& description, const uint8_t* record, size_t indent);

std::string WriteElement(const fieldDesc_t& field, const uint8_t* place, size_t indent) {
    switch (KindOf(field)) {
    // Written as a number, never as a letter: the byte 200 gives 200 when unsigned and -56
    // otherwise.
    case FIELD_CHAR: return std::to_string(field.type & FIELD_UNSIGNED ? *place : static_cast<int8_t>(*place));
    case FIELD_INT: return std::to_string(Bytes_Load<int32_t>(place));
    case FIELD_FLOAT: return Struct_WriteFloat(Bytes_Load<float>(place));
    case FIELD_STRING: return Quoted(Str_FromField(Bytes_AsText({place, STRING_FIELD_SIZE})));
    default: return Struct_WriteWithIndent(*field.subStruct, place, indent);
    }
}

std::string Struct_WriteWithIndent(const structDesc_t& description, const uint8_t* record, size_t indent) {
    const std::string tabs(indent, '\t');
    std::string text = tabs + "{\r\n";

    for (const fieldDesc_t& field : description.fields) {
        const bool isArray = field.type & FIELD_ARRAY;
        text += Str_Format("%s\t%s\t%s", tabs.c_str(), field.name, isArray ? "{" : "");
        // An array is written with all maxArray elements, since the record holds no count of those
        // in use.
        for (int i = 0; i < (isArray ? field.maxArray : 1); ++i) {
            if (i > 0) text += ',';
            text += WriteElement(field, record + field.offset + i * ElementSize(field), indent + 1);
        }
        text += isArray ? "}\r\n" : "\r\n";
    }
    return text + tabs + "}\r\n";
}

}  // namespace

// Fields may come in any order. One that is named twice is read twice, and the later value
// overwrites the earlier. When the source ends before the closing brace, the result is false.
bool Struct_Read(precompSource_t& source, const structDesc_t& description, void* record) {
    if (!Precomp_ExpectString(source, "{")) return false;

    parseToken_t token;
    while (Precomp_ExpectAny(source, token)) {
        if (token.Is(PUNCT_CLOSE_BRACE)) return true;

        const fieldDesc_t* field = Struct_FindField(description.fields, token.text);
        if (!field) return Precomp_SourceError(source, "unknown structure field %s", token.text.c_str());

        uint8_t* place = static_cast<uint8_t*>(record) + field->offset;
        // Both readers have the same signature, so the flag alone picks the one to call.
        if (!(field->type & FIELD_ARRAY ? ReadArray : ReadElement)(source, *field, place)) return false;
    }
    return false;
}

// Rows without a name are passed over, as a null name must not be compared. The result points into
// the caller's table, and the first of two equal names wins.
const fieldDesc_t* Struct_FindField(std::span<const fieldDesc_t> fields, std::string_view name) {
    const auto field =
        std::ranges::find_if(fields, [name](const fieldDesc_t& each) { return each.name && name == each.name; });
    return field == fields.end() ? nullptr : &*field;
}

std::string Struct_WriteText(const structDesc_t& description, const void* record) {
    return Struct_WriteWithIndent(description, static_cast<const uint8_t*>(record), 0);
}

// The whole text goes out in one call, and a count short of its size is a failure too.
bool Struct_Write(fileHandle_t file, const structDesc_t& description, const void* record) {
    const std::string text = Struct_WriteText(description, record);
    return bot_services.fileWrite(Bytes_OfText(text), file) == static_cast<int>(text.size());
}
