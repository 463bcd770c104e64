# The kinds of target that the project has. Each takes its sources from its own folder.

# Adds every folder of `parent` that has a CMakeLists.txt.
function(nemra_add_subdirectories parent)
    file(GLOB lists CONFIGURE_DEPENDS ${parent}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# nemra_library(<name> [SOURCES ...] [USES ...]): the static library nemra_<name>. Without SOURCES it holds every
# source in and below this folder. Headers are included by their path below src/, tools/ or tests/.
function(nemra_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    if(NOT arg_SOURCES)
        file(GLOB_RECURSE arg_SOURCES CONFIGURE_DEPENDS *.cpp)
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX MATCH "^[^/]+" root ${folder})
    add_library(nemra_${name} STATIC ${arg_SOURCES})
    target_include_directories(nemra_${name} PUBLIC ${PROJECT_SOURCE_DIR}/${root})
    target_link_libraries(nemra_${name} PUBLIC ${arg_USES})
endfunction()

# nemra_test(<name> [DISPLAY] [SOURCES ...] [USES ...]): the GoogleTest program <name>_test, run by CTest as <name>.
# With DISPLAY it gets the software Vulkan device and an X server of its own; Wine has the one that it was started on.
function(nemra_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg DISPLAY "" "SOURCES;USES")
    if(NOT arg_SOURCES)
        file(GLOB arg_SOURCES CONFIGURE_DEPENDS *.cpp)
    endif()
    add_executable(${name}_test ${arg_SOURCES})
    target_link_libraries(${name}_test PRIVATE ${arg_USES} nemra_test_support GTest::gmock GTest::gtest_main)
    if(arg_DISPLAY AND NOT WIN32)
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:${name}_test> --gtest_brief=1)
    else()
        add_test(NAME ${name} COMMAND ${name}_test --gtest_brief=1)
    endif()
    if(arg_DISPLAY)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "VK_LOADER_DRIVERS_SELECT=lvp*;LP_NUM_THREADS=2;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR};WAYLAND_DISPLAY=none")
    endif()
endfunction()

# nemra_fuzzer(<name> SOURCES ... [USES ...]): the fuzz target <name>_fuzzer (see tests/fuzz/fuzzer.h). CTest replays
# its seeds and the inputs that once failed; the fuzz preset also makes <name>_libfuzzer.
function(nemra_fuzzer name)
    if(NOT NEMRA_SANITIZE)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    add_library(${name}_fuzz_target OBJECT ${arg_SOURCES})
    target_link_libraries(${name}_fuzz_target PUBLIC ${arg_USES} nemra_test_support)
    add_executable(${name}_fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${name}_fuzz_target nemra_fuzz_replay)
    add_test(NAME ${name}_fuzzer COMMAND ${name}_fuzzer replay ${PROJECT_SOURCE_DIR}/tests/fuzz/failures/${name})
    if(NEMRA_FUZZ)
        add_executable(${name}_libfuzzer ${PROJECT_SOURCE_DIR}/tests/fuzz/libfuzzer_entry.cpp)
        target_link_libraries(${name}_libfuzzer PRIVATE ${name}_fuzz_target -fsanitize=fuzzer)
        add_dependencies(fuzzers ${name}_fuzzer ${name}_libfuzzer)
    endif()
endfunction()

# nemra_bench(<name> [USES ...]): the benchmark program <name>_bench; scripts/bench reads goals.txt beside it.
function(nemra_bench name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
    add_executable(${name}_bench ${sources})
    target_link_libraries(${name}_bench PRIVATE ${arg_USES} nemra_test_support benchmark::benchmark_main)
    add_dependencies(benchmarks ${name}_bench)
endfunction()
