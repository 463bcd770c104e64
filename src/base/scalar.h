// Single numbers: safe conversion, wrapping sums, clamps, and functions that give the same bits on every target.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

constexpr float MATH_PI = 3.14159265358979323846f;

constexpr float Math_DegreesToRadians(float degrees) {
    return degrees * (MATH_PI / 180);
}
constexpr float Math_RadiansToDegrees(float radians) {
    return radians * (180 / MATH_PI);
}

// Truncates. NaN and values out of range give INT32_MIN, as the processor does. The one way from float to int.
constexpr int32_t Math_FloatToInt(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : INT32_MIN;
}

// Sums of times and sequence numbers, which strangers may choose, wrap around.
constexpr int32_t Math_WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(int64_t{a} + b);
}
constexpr int32_t Math_WrapSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(int64_t{a} - b);
}
constexpr int32_t Math_WrapMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(int64_t{a} * b);
}

// The next multiple of `unit`.
constexpr uint64_t Math_RoundUp(uint64_t value, uint64_t unit) {
    return (value + unit - 1) / unit * unit;
}

// The run-time libraries differ in the last bit of their float functions, so these round a double result.
inline float Math_Sin(float radians) {
    return static_cast<float>(std::sin(double{radians}));
}
inline float Math_Cos(float radians) {
    return static_cast<float>(std::cos(double{radians}));
}
inline float Math_Atan2(float y, float x) {
    return static_cast<float>(std::atan2(double{y}, double{x}));
}
inline float Math_Log2f(float x) {
    return static_cast<float>(std::log(double{x}) / std::log(2.0));
}
inline float Math_Exp2f(float x) {
    return static_cast<float>(std::exp(x * std::log(2.0)));
}

// Pi for a value outside -1 to 1.
inline float Math_AcosSafe(float x) {
    return x >= -1 && x <= 1 ? static_cast<float>(std::acos(double{x})) : MATH_PI;
}

// About 1 / sqrt(x): an estimate from the bits, refined once.
constexpr float Math_FastInvSqrt(float x) {
    constexpr uint32_t ESTIMATE_BIAS = 0x5f3759df;
    const auto y = std::bit_cast<float>(ESTIMATE_BIAS - (std::bit_cast<uint32_t>(x) >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}

// Rounded down; 0 below 1.
constexpr int Math_Log2Int(int value) {
    return value < 1 ? 0 : std::bit_width(static_cast<unsigned>(value)) - 1;
}

inline bool Math_IsIntegral(float x) {
    return x == static_cast<float>(Math_FloatToInt(x));
}

constexpr int8_t Math_ClampSignedByte(int value) {
    return static_cast<int8_t>(std::clamp(value, -128, 127));
}
constexpr int8_t Math_ClampSignedByteSym(int value) {
    return static_cast<int8_t>(std::clamp(value, -127, 127));
}
constexpr int16_t Math_ClampSignedShort(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

constexpr float Math_ClampFloat(float minimum, float maximum, float value) {
    if (value < minimum) return minimum;
    return value > maximum ? maximum : value;
}
