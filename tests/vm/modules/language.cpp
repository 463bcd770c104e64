/*
 * Turns pairs of 32-bit numbers into hashes that depend on integer and float arithmetic, memory
 * access, calls and control flow, so that one returned word shows whether the code ran as
 * expected. Module_Main picks a function by its call number, and the functions fold their
 * intermediate results into that word, mostly through Mix and in a fixed order. Divisors and shift
 * counts are forced into range before use. Two things outlive a call: callCount, which changes
 * later answers, and the array in SmallIntegers, which does not.
 */
#include "language.h"

#include "abi/game_calls.h"
#include "base/vector.h"
#include "runtime/module.h"

namespace {

using enum gameSyscall_t;

// The hash depends on the order of the words: Mix(Mix(0, 1), 2) is 994, but with the two words
// swapped it is 1985.
uint32_t Mix(uint32_t hash, uint32_t word) {
    return (hash << 5 | hash >> 27) * 31 + word;
}

// The sign of a NaN is the compiler's choice.
uint32_t MixFloat(uint32_t hash, float value) {
    // Only a NaN differs from itself, so every NaN counts as 1. Other values count by their bits,
    // which keeps 0 and -0 apart.
    return Mix(hash, value != value ? 1 : __builtin_bit_cast(uint32_t, value));
}

[[gnu::noinline]] uint32_t MixBytes(uint32_t hash, const void* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) hash = Mix(hash, static_cast<const uint8_t*>(bytes)[i]);
    return hash;
}

uint32_t Integers(uint32_t a, uint32_t b) {
    const auto x = static_cast<int32_t>(a);
    // y lies between 1 and 0x7fffffff, so x / y can neither divide by zero nor overflow as
    // INT32_MIN / -1 would.
    const auto y = static_cast<int32_t>(b >> 1 | 1);
    // The or-ed bits keep the unsigned divisors above zero. For b = 0 the rotation shifts by 0
    // both ways and yields a, where a count of 32 - b would be out of range.
    const uint32_t results[] = {
        a - b,
        a / (b | 1),
        a % (b | 3),
        static_cast<uint32_t>(x / y),
        static_cast<uint32_t>(x % 7),
        static_cast<uint32_t>(x >> (b & 31)),
        a >> (b & 31) | a << (-b & 31),
        (a < b) + 2u * (x < y) + 4u * (a == b || x >= 5) + 8u * !a,
        x > y ? a : ~b,
    };
    return MixBytes(0, results, sizeof results);
}

struct small_t {
    int8_t signedByte;
    uint8_t byte;
    int16_t signedShort;
    uint16_t shorts[2];
};

[[gnu::noinline]] small_t Narrow(uint32_t a, uint32_t b) {
    return {static_cast<int8_t>(a), static_cast<uint8_t>(b), static_cast<int16_t>(a >> 8), {uint16_t(b >> 3), 7}};
}

uint32_t SmallIntegers(uint32_t a, uint32_t b) {
    static small_t kept[2];
    kept[a & 1] = Narrow(a, b);
    // Hashing one byte from 0 gives that byte, the lowest of a on a little-endian machine. The
    // index therefore equals a & 1, and the entry just written is read back.
    const small_t& read = kept[MixBytes(0, &a, 1) & 1];
    return read.signedByte * 3 + read.byte * 5 + read.signedShort * 7 + read.shorts[0] + int8_t(a + b) / int16_t(b | 1);
}

uint32_t Floats(uint32_t a, uint32_t b) {
    const auto wild = __builtin_bit_cast(float, a);
    // Unlike wild, which may be a NaN or infinite, tame stays within -2097152 to 2097152 and so
    // converts to int32_t without overflow.
    const float tame = static_cast<float>(static_cast<int32_t>(b)) / 1024;
    // A NaN in wild gives 2 + 4 + 8 = 14, as only the negated and the unequal comparisons hold.
    uint32_t hash = (wild < tame) + 2 * (wild != wild) + 4 * !(wild >= tame) + 8 * (wild != tame) + 16 * (wild <= 0);
    if (!(wild > tame)) hash = Mix(hash, static_cast<int32_t>(tame));
    // The factor keeps the product below 2^32 even where a rounds up to 4294967296 as a float,
    // which would not fit the conversion back.
    hash = Mix(hash, static_cast<uint32_t>(static_cast<float>(a) * 0.99f));

    const float results[] = {-wild,
                             wild * tame - 1,
                             wild < -2 ? -2 : wild,
                             wild > 3 ? 3 : wild,
                             __builtin_fabsf(wild),
                             __builtin_copysignf(tame, wild),
                             __builtin_sqrtf(tame),
                             SystemCallFloat(trap_Floor, tame),
                             SystemCallFloat(trap_Ceil, wild),
                             SystemCallFloat(trap_Atan2, tame, 3.0f)};
    for (const float result : results) hash = MixFloat(hash, result);
    return hash;
}

[[gnu::noinline]] vector3_t Reflect(vector3_t velocity, const plane_t& plane) {
    return Vec3_MA(velocity, -2 * Vec3_Dot(velocity, plane.normal), plane.normal);
}

uint32_t Vectors(uint32_t a, uint32_t b) {
    vector3_t v = {static_cast<float>(a % 1000), static_cast<float>(b % 100), -3};
    const plane_t plane = {Vec3_Normalized(Vec3_Cross(v, AXIS_IDENTITY[b % 2]))};
    // The normal was made perpendicular to v, so without this nudge the dot product in Reflect
    // would be zero, up to rounding, and v would hardly change.
    v[a % 3] += 0.5f;
    v = Reflect(v, plane);
    SystemCall(trap_SnapVector, &v);
    return MixFloat(MixFloat(MixFloat(0, v.x), v.y), v.z);
}

// clang moves a record of this size as one 64-bit integer.
struct pair_t {
    uint32_t first;
    uint32_t second;
};

[[gnu::noinline]] void Reverse(pair_t* pairs, int count) {
    for (int i = 0; i < count / 2; ++i) {
        const pair_t first = pairs[i];
        pairs[i] = pairs[count - 1 - i];
        pairs[count - 1 - i] = first;
    }
}

[[gnu::noinline]] uint32_t ShiftWide(const uint64_t& wide, uint64_t other) {
    const uint64_t results[] = {wide << 7 ^ other,
                                wide >> 9,
                                wide << 40 | other >> 32,
                                static_cast<uint64_t>(static_cast<int64_t>(wide) >> 3),
                                static_cast<uint64_t>(static_cast<int64_t>(wide) >> 45),
                                static_cast<uint64_t>(static_cast<int16_t>(other)),
                                wide == other ? 1 : other};
    return MixBytes(0, results, sizeof results);
}

uint32_t Records(uint32_t a, uint32_t b) {
    pair_t pairs[5] = {{a, b}, {b, 1}, {2, 3}, {a ^ b, a}};
    // The count runs from 2 to 5. With 3, entries 0 and 2 change places and entry 1 stays. The
    // fifth entry starts as zeros.
    Reverse(pairs, 2 + static_cast<int>(a % 4));
    const auto first = __builtin_bit_cast(uint64_t, pairs[0]);
    return MixBytes(ShiftWide(first, __builtin_bit_cast(uint64_t, pairs[b % 5])), pairs, sizeof pairs);
}

uint32_t Switch(uint32_t a, uint32_t b) {
    for (; a != 0; a >>= 4) {
        switch (a & 15) {
        case 0: b += 3; break;
        case 1: b ^= a; [[fallthrough]];
        case 2: b = MixBytes(b, &a, 2); break;
        // This continues the loop, not the switch, so the Mix below is skipped. With a = 0x74 and
        // b = 9, digit 4 does nothing and digit 7 then returns 9.
        case 4: continue;
        case 5: b -= a * a; break;
        case 7: return b;
        default: b >>= 1;
        }
        b = Mix(b, 1);
    }
    return b;
}

uint32_t FunctionTable(uint32_t a, uint32_t b) {
    static constexpr uint32_t (*STEPS[])(uint32_t, uint32_t) = {Mix, Integers, Switch, FunctionTable};
    // Each level divides a by 4, so the recursion ends after at most 16 calls. For a = 7 and b =
    // 9, entry 3 is called with 1 and returns 9, and Mix(7, 9) gives 6953.
    return a < 4 ? b : Mix(a, STEPS[a % 4](a / 4, b));
}

uint32_t Memory(uint32_t a, uint32_t b) {
    uint8_t bytes[100];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(a + i * b);
    // The furthest byte touched is at 19 + 48 = 67, inside the array. The ranges may overlap, and
    // the length may be zero.
    Mem_Copy(bytes + a % 20, bytes + b % 20, a % 50);
    Mem_Copy(bytes + 61, bytes + 58 + b % 7, 23);
    Mem_Fill(bytes + b % 90, static_cast<uint8_t>(a), a % 10);

    const text_t text = text_t{}.Add(static_cast<int32_t>(a), static_cast<int>(b % 12));
    const uint32_t hash = Mix(Text_ToInt(text.chars), Text_Length(text.chars) + Text_Equal(text.chars, "0"));
    return MixBytes(hash, bytes, sizeof bytes);
}

// Starts above zero, so the first answer of 101 also shows that initialized data was in place.
int callCount = 100;

}  // namespace

intptr_t Module_Main(int32_t call, int32_t first, int32_t second, int32_t) {
    // The order must match languageCall_t, whose values index this table.
    constexpr uint32_t (*FUNCTIONS[LANGUAGE_FUNCTION_COUNT])(uint32_t, uint32_t) = {
        Integers, SmallIntegers, Floats, Vectors, Records, Switch, FunctionTable, Memory};

    switch (call) {
    case LANGUAGE_COUNT_CALLS: return ++callCount;
    case LANGUAGE_GREET:
        SystemCall(trap_Print, text_t{}.Add("lap ").Add(first, 3).chars);
        return Module_Word("farewell");
    case LANGUAGE_FAIL: return SystemCall(trap_Error, "as asked");
    // Here call must lie between 0 and 7. The cast makes the hash signed before it widens, so
    // 0xffffffff is returned as -1.
    default: return static_cast<int32_t>(FUNCTIONS[call](first, second));
    }
}
