// The varfunc command: arithmetic on variables, for scripts.
#include <algorithm>
#include <optional>

#include "base/print.h"
#include "base/random.h"
#include "base/scalar.h"
#include "base/text.h"
#include "common/cvar_table.h"

namespace {

// Carries out one varfunc command: it looks up the function by name, computes from the target and
// an operand, and writes the result back as a user's set. Every step works on a pair of a whole
// and a real number, and Apply picks one at the end by the target's validation. The functions
// share the argument positions below, except that rand reads a modulus where the others have a low
// cap.
enum argument_t { ARG_FUNCTION = 1, ARG_TARGET, ARG_OPERAND, ARG_LOW_CAP, ARG_HIGH_CAP, ARG_MODULUS = ARG_LOW_CAP };

// Both results are worked out side by side; the target's kind picks one.
struct number_t {
    int whole = 0;
    float real = 0;
};

// Empty text and "-" count as not given, so "-" can skip the low cap when a high one follows. The
// name of a variable stands for its value; other text is parsed as a number.
std::optional<number_t> Cvar_ArgNumber(argument_t index) {
    const char* text = Cmd_Argv(index);
    if (Str_Equal(text, "") || Str_Equal(text, "-")) return std::nullopt;
    if (const cvar_t* var = Cvar_FindVar(text)) return number_t{var->intValue, var->floatValue};
    return number_t{Str_ToInt(text), Str_ToFloatFinite(text)};
}

// Widened because the lowest int % -1 overflows in int. The divisor must not be 0, and the sign
// follows the value: -7 and 3 give -1.
int Remainder(int value, int divisor) {
    return static_cast<int>(int64_t{value} % divisor);
}

number_t Divide(number_t a, number_t b) {
    // Each side tests its own divisor, and a zero leaves that side unchanged: 7 divided by {0,
    // 0.5} gives {7, 14}.
    return {b.whole != 0 ? static_cast<int>(int64_t{a.whole} / b.whole) : a.whole,
            b.real != 0 ? a.real / b.real : a.real};
}

number_t Modulo(number_t a, number_t b) {
    if (b.whole == 0) return a;
    return {Remainder(a.whole, b.whole), static_cast<float>(Remainder(Math_FloatToInt(a.real), b.whole))};
}

number_t Periodic(float (*function)(float), number_t angle) {
    return {Math_FloatToInt(function(static_cast<float>(angle.whole))), function(angle.real)};
}

number_t Random(number_t, number_t base) {
    const int whole = Math_WrapAdd(Rand_Shared(), base.whole);
    // A missing modulus becomes 0, which Modulo passes through. With 10 drawn, base 5 and modulus
    // 4, the result is 15 % 4 = 3.
    return Modulo({whole, static_cast<float>(whole)}, Cvar_ArgNumber(ARG_MODULUS).value_or(number_t{}));
}

struct function_t {
    const char* name;
    // If true, the target must exist; otherwise the set may create it.
    bool readsTarget;
    number_t (*compute)(number_t value, number_t operand);
};

constexpr function_t FUNCTIONS[] = {
    {"add", true,
     [](number_t a, number_t b) {
         return number_t{Math_WrapAdd(a.whole, b.whole), a.real + b.real};
     }},
    {"sub", true,
     [](number_t a, number_t b) {
         return number_t{Math_WrapSubtract(a.whole, b.whole), a.real - b.real};
     }},
    {"mul", true,
     [](number_t a, number_t b) {
         return number_t{Math_WrapMultiply(a.whole, b.whole), a.real * b.real};
     }},
    {"div", true, Divide},
    {"mod", true, Modulo},
    {"sin", false, [](number_t, number_t angle) { return Periodic(Math_Sin, angle); }},
    {"cos", false, [](number_t, number_t angle) { return Periodic(Math_Cos, angle); }},
    {"rand", false, Random},
};

number_t Capped(number_t n) {
    // The low cap goes first, so the high one wins when they cross: 5 with caps 10 and 3 becomes
    // 10, then 3.
    if (const auto low = Cvar_ArgNumber(ARG_LOW_CAP)) n = {std::max(n.whole, low->whole), std::max(n.real, low->real)};
    if (const auto high = Cvar_ArgNumber(ARG_HIGH_CAP))
        n = {std::min(n.whole, high->whole), std::min(n.real, high->real)};
    return n;
}

void Apply(const function_t& function, const char* name) {
    const cvar_t* var = Cvar_FindVar(name);
    if (!var && function.readsTarget) {
        Com_Printf("Cvar '%s' does not exist.\n", name);
        return;
    }
    if (var && (var->flags & (CVAR_PROTECTED | CVAR_ROM | CVAR_INIT_ONLY))) {
        Com_Printf("Cvar '%s' is write-protected.\n", name);
        return;
    }

    const number_t value = var ? number_t{var->intValue, var->floatValue} : number_t{};
    number_t result = function.compute(value, Cvar_ArgNumber(ARG_OPERAND).value_or(number_t{}));
    // For rand the fourth argument has already served as the modulus and must not be used as a
    // cap.
    if (function.compute != Random) result = Capped(result);

    // A target that does not exist yet has no validation and takes the real result.
    const bool integral = var && var->validation == VALIDATE_INTEGER;
    Cvar_SetUnforced(name, (integral ? std::to_string(result.whole) : Cvar_NumberText(result.real)).c_str());
}

}  // namespace

void Cvar_Func_f() {
    if (Cmd_Argc() <= ARG_TARGET) {
        Com_Printf("usage: \n  \\varfunc <add|sub|mul|div|mod|sin|cos> <cvar> <value> [lo.cap] [hi.cap]\n"
                   "  \\varfunc rand <cvar> [base] [modulus]\n");
        return;
    }

    for (const function_t& function : FUNCTIONS) {
        if (Str_EqualNoCase(function.name, Cmd_Argv(ARG_FUNCTION))) return Apply(function, Cmd_Argv(ARG_TARGET));
    }
    Com_Printf("%s: unknown function %s\n", Cmd_Argv(0), Cmd_Argv(ARG_FUNCTION));
}
