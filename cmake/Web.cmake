# The libraries of a web build (emscripten): the same target names the desktop build gets from
# pkg-config and find_package, pointing at what tools/web.sh built from Debian's sources into
# SPINDREL_WEB_PREFIX (static libraries and headers; the header-only libraries as Debian ships them).
set(SPINDREL_WEB_PREFIX "" CACHE PATH
    "Where tools/web.sh installed the web build's libraries (tools/web.sh prefix prints it)")
if(NOT EXISTS "${SPINDREL_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no web libraries in '${SPINDREL_WEB_PREFIX}': build with tools/web.sh build, "
          "or pass -DSPINDREL_WEB_PREFIX=$(tools/web.sh prefix)")
endif()

set(_inc "${SPINDREL_WEB_PREFIX}/include")
set(_lib "${SPINDREL_WEB_PREFIX}/lib")

# spindrel_web_lib(TARGET INCLUDES... [LIBS a b ...] [DEFS ...] [LINK ...])
function(spindrel_web_lib target)
  cmake_parse_arguments(W "" "" "INCLUDES;LIBS;DEFS;LINK" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  # -isystem, named before emcc's own (SDL 1.3) headers.
  if(W_INCLUDES)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${W_INCLUDES}"
                          INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${W_INCLUDES}")
  endif()
  set(libs)
  foreach(l IN LISTS W_LIBS)
    if(NOT EXISTS "${_lib}/lib${l}.a")
      message(FATAL_ERROR "web: ${_lib}/lib${l}.a is missing (tools/web.sh deps)")
    endif()
    list(APPEND libs "${_lib}/lib${l}.a")
  endforeach()
  if(libs OR W_LINK)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${W_LINK}")
  endif()
  if(W_DEFS)
    set_target_properties(${target} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${W_DEFS}")
  endif()
endfunction()

spindrel_web_lib(PkgConfig::SDL2 INCLUDES "${_inc}/SDL2" LIBS SDL2)
spindrel_web_lib(PkgConfig::SDL2_TTF INCLUDES "${_inc}/SDL2" LIBS SDL2_ttf freetype SDL2)
spindrel_web_lib(PkgConfig::SDL2_MIXER INCLUDES "${_inc}/SDL2" LIBS SDL2_mixer vorbisfile vorbis ogg SDL2)
spindrel_web_lib(PkgConfig::BULLET INCLUDES "${_inc}/bullet" LIBS BulletDynamics BulletCollision LinearMath)
# WebGL 2 is GLES 3.0; emscripten's GL library needs no files of ours.
spindrel_web_lib(PkgConfig::GLES)
# stb's code is compiled once into the game (web/StbImpl.c).
spindrel_web_lib(PkgConfig::STB INCLUDES "${_inc}" "${_inc}/stb")
# No fontconfig on the web: the font files are packed with the assets.
spindrel_web_lib(PkgConfig::FONTCONFIG)
spindrel_web_lib(nlohmann_json::nlohmann_json INCLUDES "${_inc}")
spindrel_web_lib(glm::glm INCLUDES "${_inc}")
spindrel_web_lib(fmt::fmt INCLUDES "${_inc}" DEFS FMT_HEADER_ONLY)
spindrel_web_lib(spdlog::spdlog INCLUDES "${_inc}" DEFS SPDLOG_HEADER_ONLY FMT_HEADER_ONLY SPDLOG_NO_THREAD_ID
                 LINK fmt::fmt)
spindrel_web_lib(CLI11::CLI11 INCLUDES "${_inc}")
spindrel_web_lib(SQLite::SQLite3 INCLUDES "${_inc}" LIBS sqlite3)
# MD5 comes from save/Md5Web.cpp, not OpenSSL.
spindrel_web_lib(OpenSSL::Crypto)
# No threads: the auth stand-in answers on the main thread.
spindrel_web_lib(Threads::Threads)

# clang has no -Wshadow=local (g++'s); -Wshadow-uncaptured-local is its nearest.
list(TRANSFORM SPINDREL_WARNINGS REPLACE "^-Wshadow=local$" "-Wshadow-uncaptured-local")
# The coroutine TS header is the only one there is (engine/platform/web/Coroutine.h).
list(APPEND SPINDREL_WARNINGS -Wno-deprecated-experimental-coroutine)

unset(_inc)
unset(_lib)
