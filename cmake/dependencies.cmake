# The installed libraries that the engine uses. Nothing is vendored.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(CURL REQUIRED)

# Makes the imported target `name` of a library that ships no CMake package everywhere.
function(nemra_find_library name header library)
    find_path(${library}_INCLUDE_DIR ${header} REQUIRED)
    find_library(${library}_LIBRARY ${library} REQUIRED)
    add_library(${name} UNKNOWN IMPORTED)
    set_target_properties(${name} PROPERTIES
        IMPORTED_LOCATION ${${library}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${${library}_INCLUDE_DIR})
endfunction()

nemra_find_library(Minizip::Minizip minizip/unzip.h minizip)
target_link_libraries(Minizip::Minizip INTERFACE ZLIB::ZLIB)

nemra_find_library(PCRE2::PCRE2 pcre2.h pcre2-8)
target_compile_definitions(PCRE2::PCRE2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)

# Vulkan is loaded at run time: only its headers are needed.
find_path(VULKAN_INCLUDE_DIR vulkan/vulkan_core.h REQUIRED)
add_library(Vulkan::Headers INTERFACE IMPORTED)
target_include_directories(Vulkan::Headers INTERFACE ${VULKAN_INCLUDE_DIR})
target_compile_definitions(Vulkan::Headers INTERFACE VK_NO_PROTOTYPES)

if(WIN32)
    target_compile_definitions(PCRE2::PCRE2 INTERFACE PCRE2_STATIC)
    target_compile_definitions(CURL::libcurl INTERFACE CURL_STATICLIB)
    target_link_libraries(CURL::libcurl INTERFACE ZLIB::ZLIB ws2_32 crypt32 bcrypt)
else()
    find_package(SDL2 CONFIG REQUIRED)
endif()
