# Windows cross build (MinGW-w64): core, platform and the plugin, so that the Windows-only code
# compiles at every commit. Included from the top-level list when cross-compiling for Windows.

find_package(Threads REQUIRED)

# nlohmann-json is header-only: take the build machine's copy, and only it, onto the include path.
find_path(BRENOX_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
set(staged ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${staged})
if(NOT EXISTS ${staged}/nlohmann)
    file(CREATE_LINK ${BRENOX_NLOHMANN_INCLUDE}/nlohmann ${staged}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${staged})

# Debian has no MinGW build of OpenSSL. The files built on it (the link envelope cipher, the
# database file format and the firmware signatures) are left out here; the rest of core is
# compiled. The library is static, so nothing needs their symbols at this stage.
add_library(OpenSSL::Crypto INTERFACE IMPORTED)
add_subdirectory(core)
get_target_property(core_sources brenox_core SOURCES)
list(FILTER core_sources EXCLUDE REGEX "/(crypto/aescrypt|link/envelope|maint/firmware_signature)\\.cpp$")
set_property(TARGET brenox_core PROPERTY SOURCES ${core_sources})

add_subdirectory(platform)
add_subdirectory(plugin)
