# Modules: one set of freestanding sources, built on sample/runtime/ as a native library and as bytecode.

find_program(NEMRA_WASM_COMPILER clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(NEMRA_MODULE_RUNTIME ${PROJECT_SOURCE_DIR}/sample/runtime/module.cpp)
set(NEMRA_MODULE_OPTIONS -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fvisibility=hidden)

# nemra_module(<target> NAME <yagame|cgame|ui> [SOURCES ...] [SAMPLE] [VERSION_1])
#
# Without SOURCES it takes those of this folder. They include headers by their path below src/ or sample/.
# A SAMPLE module's library is laid in velkor/ and its bytecode goes into the sample's archive. Any other is built when
# something depends on <target>, into the folder that the variable <target>_FOLDER names: the library, and vm/<name>.*.
function(nemra_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SAMPLE;VERSION_1" "NAME" "SOURCES")
    if(NOT arg_SOURCES)
        file(GLOB arg_SOURCES CONFIGURE_DEPENDS *.cpp)
    endif()
    set(sources ${arg_SOURCES} ${NEMRA_MODULE_RUNTIME})
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}.module)
    set(${target}_FOLDER ${folder} PARENT_SCOPE)

    if(arg_SAMPLE)
        nemra_module_library(${target} ${arg_NAME} ${PROJECT_BINARY_DIR}/velkor ${sources})
    else()
        nemra_module_library(${target} ${arg_NAME} ${folder} ${sources})
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()

    if(arg_SAMPLE AND NEMRA_SAMPLE_PRESET)
        return()
    endif()
    nemra_module_bytecode(${target}_bytecode ${folder}/vm/${arg_NAME} ${arg_VERSION_1} ${sources})
    add_dependencies(${target} ${target}_bytecode)
    if(arg_SAMPLE)
        nemra_sample_file(vm ${folder}/vm ${target}_bytecode)
    endif()
endfunction()

function(nemra_module_library target name folder)
    add_library(${target} MODULE ${ARGN})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/sample)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}x86_64 LIBRARY_OUTPUT_DIRECTORY ${folder})

    # The engine's errors are thrown through the module's frames.
    target_compile_options(${target} PRIVATE ${NEMRA_MODULE_OPTIONS} -funwind-tables)
    if(WIN32)
        target_compile_definitions(${target} PRIVATE "MODULE_EXPORT=[[gnu::dllexport]]")
    else()
        target_compile_definitions(${target} PRIVATE "MODULE_EXPORT=[[gnu::visibility(\"default\")]]")
    endif()
endfunction()

# The linker leaves room below the data for the translator's tables, and behind it for locals whose address is taken.
function(nemra_module_bytecode target output version_1)
    set(compile ${NEMRA_WASM_COMPILER} --target=wasm32 -std=c++20 -O2 ${NEMRA_MODULE_OPTIONS} -DMODULE_EXPORT=
        -msign-ext -mbulk-memory -mnontrapping-fptoint -ffp-contract=off -fno-math-errno
        -Wall -Wextra -Wno-missing-field-initializers -Wglobal-constructors -Werror
        -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR}/sample)
    set(link ${NEMRA_WASM_COMPILER} --target=wasm32 -nostdlib -Wl,--no-entry,--global-base=16384,-z,stack-size=262144
        -Wl,--export=vmMain,--export=__global_base,--export=__heap_base)

    set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}.wasm)
    set(objects)
    foreach(source IN LISTS ARGN)
        cmake_path(ABSOLUTE_PATH source NORMALIZE)
        file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
        string(MAKE_C_IDENTIFIER ${name} name)
        add_custom_command(OUTPUT ${work}/${name}.o DEPENDS ${source} DEPFILE ${work}/${name}.d VERBATIM
            COMMAND ${compile} -MD -MF ${work}/${name}.d -c ${source} -o ${work}/${name}.o)
        list(APPEND objects ${work}/${name}.o)
    endforeach()

    add_custom_command(OUTPUT ${output}.yvm DEPENDS ${objects} translate_module VERBATIM COMMAND_EXPAND_LISTS
        COMMAND ${link} ${objects} -o ${work}/module.wasm
        COMMAND translate_module ${work}/module.wasm ${output} $<$<BOOL:${version_1}>:--version-1>)
    add_custom_target(${target} DEPENDS ${output}.yvm)
endfunction()
