# The browser build: configured by tools/web with emscripten's toolchain, against the libraries it
# compiled from Debian's sources into its cache. It defines the same targets the desktop build finds on
# the system, so the rest of the tree builds as it is; the game's own executable becomes fieldhop.js
# (see web_site.cmake).
if(NOT FIELDHOP_WEB_DEPS_PREFIXES)
  message(FATAL_ERROR "the browser build takes its libraries from tools/web's cache: build it with tools/web")
endif()
list(APPEND CMAKE_PREFIX_PATH ${FIELDHOP_WEB_DEPS_PREFIXES})
list(APPEND CMAKE_FIND_ROOT_PATH ${FIELDHOP_WEB_DEPS_PREFIXES})

# No tests, benchmarks or fuzzing in the browser: the suite drives the built site instead.
set(FIELDHOP_TESTS OFF CACHE BOOL "" FORCE)
set(FIELDHOP_BENCH OFF CACHE BOOL "" FORCE)
set(FIELDHOP_FUZZ OFF CACHE BOOL "" FORCE)

# The game throws and catches (bad assets, bad flags); emscripten leaves exceptions off unless asked,
# when compiling and when linking alike.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# This standard library has C++20 coroutines only under <experimental/>; the shim gives them std names.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/compat)
# Its deprecation note on the experimental header says nothing we can act on.
add_compile_options(-Wno-deprecated-experimental-coroutine)

find_path(FIELDHOP_WEB_HEADERS glm/glm.hpp REQUIRED)
function(fieldhop_web_headers target)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE ${FIELDHOP_WEB_HEADERS})
endfunction()
fieldhop_web_headers(glm::glm)
fieldhop_web_headers(nlohmann_json::nlohmann_json)
fieldhop_web_headers(CLI11::CLI11)
# {fmt} and spdlog from their headers alone, as no compiled copy of either is built for the browser.
fieldhop_web_headers(fmt::fmt)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
fieldhop_web_headers(spdlog::spdlog)
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_FMT_EXTERNAL)
target_link_libraries(spdlog::spdlog INTERFACE fmt::fmt)

# Ours, not the SDL2 of emscripten's own sysroot, which would download its ports.
find_package(SDL2 REQUIRED CONFIG PATHS ${FIELDHOP_WEB_DEPS_PREFIXES} NO_DEFAULT_PATH)
find_package(SDL2_mixer REQUIRED CONFIG PATHS ${FIELDHOP_WEB_DEPS_PREFIXES} NO_DEFAULT_PATH)
# Their headers go before the old SDL headers emscripten puts on every system include path.
set_property(TARGET SDL2::SDL2-static SDL2_mixer::SDL2_mixer-static PROPERTY IMPORTED_NO_SYSTEM TRUE)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer ALIAS SDL2_mixer::SDL2_mixer-static)
endif()
find_package(SQLite3 REQUIRED)

# Bullet and Dear ImGui under the names their pkg-config files give them on the desktop.
find_path(FIELDHOP_WEB_BULLET btBulletDynamicsCommon.h PATH_SUFFIXES bullet REQUIRED)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${FIELDHOP_WEB_BULLET})
foreach(lib BulletDynamics BulletCollision LinearMath)
  find_library(FIELDHOP_WEB_${lib} ${lib} REQUIRED)
  target_link_libraries(PkgConfig::BULLET INTERFACE ${FIELDHOP_WEB_${lib}})
endforeach()

find_path(FIELDHOP_WEB_IMGUI imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(FIELDHOP_WEB_IMGUI_LIB imgui REQUIRED)
add_library(PkgConfig::IMGUI INTERFACE IMPORTED)
target_include_directories(PkgConfig::IMGUI SYSTEM INTERFACE ${FIELDHOP_WEB_IMGUI})
# Its OpenGL backend was compiled for OpenGL ES 3 (WebGL 2): "#version 300 es" shaders.
target_compile_definitions(PkgConfig::IMGUI INTERFACE IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(PkgConfig::IMGUI INTERFACE ${FIELDHOP_WEB_IMGUI_LIB} SDL2::SDL2)

# No libepoxy in the browser: the GL names come from emscripten's own headers, and the context is
# WebGL 2 with the whole of OpenGL ES 3.0.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_link_options(PkgConfig::EPOXY INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3)

# The backends and the game register their types from files nothing else refers to, and go in whole
# (WHOLE_ARCHIVE); CMake knows no such feature for emscripten, whose linker takes the usual flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
