# Language, warnings, floating point and sanitizers: the same for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_compile_options(-Wall -Wextra -Wshadow -Wno-missing-field-initializers -Werror)

# Every build must compute the same movement from the same input.
add_compile_options(-ffp-contract=off -fno-math-errno)

# NEMRA_PRINTF names the format dialect that the compiler checks messages against.
if(MINGW)
    add_compile_definitions(NEMRA_PRINTF=gnu_printf __USE_MINGW_ANSI_STDIO=1 NOMINMAX _WIN32_WINNT=0x0601)
    add_link_options(-static -Wl,--stack,8388608)
else()
    add_compile_definitions(NEMRA_PRINTF=printf)
endif()

if(NEMRA_SANITIZE)
    set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
    add_compile_options(${sanitizers} -fno-omit-frame-pointer)
    add_link_options(${sanitizers} -fuse-ld=lld)
    add_compile_definitions(NEMRA_SANITIZE)
endif()

if(NEMRA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
