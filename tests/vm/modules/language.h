// The calls of a module that uses what the translator knows of C++.
#pragma once

enum languageCall_t {
    // Each of these is a function of two numbers.
    LANGUAGE_INTEGERS,
    LANGUAGE_SMALL_INTEGERS,
    LANGUAGE_FLOATS,
    LANGUAGE_VECTORS,
    LANGUAGE_RECORDS,
    LANGUAGE_SWITCH,
    LANGUAGE_FUNCTION_TABLE,
    LANGUAGE_MEMORY,
    LANGUAGE_FUNCTION_COUNT,

    LANGUAGE_COUNT_CALLS = LANGUAGE_FUNCTION_COUNT,
    LANGUAGE_GREET,
    LANGUAGE_FAIL,
};
