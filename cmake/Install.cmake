# Install rules and the Debian package. An installed game keeps its binary in PREFIX/games (where
# Debian keeps games) and its assets in PREFIX/share/spindrel, where it finds them relative to
# itself; the build folder keeps working as it is. The installed binary is stripped; its debug
# information stays apart in BUILD/debug/spindrel.debug, linked from the binary by a debug link.
include(GNUInstallDirs)

set(SPINDREL_APP_ID com.spindrel.game)
set(SPINDREL_INSTALL_BINDIR games CACHE STRING "Folder of the installed binary, under the prefix")
set(SPINDREL_HOMEPAGE "https://spindrel.invalid" CACHE STRING "The project's web page")

install(TARGETS spindrel RUNTIME DESTINATION ${SPINDREL_INSTALL_BINDIR})
# Source assets first, then the generated ones, the order the game reads its asset roots in.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/spindrel)
install(DIRECTORY ${SPINDREL_GENERATED_ASSETS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/spindrel)

# The desktop entry names the binary by its installed path, so a game installed under a prefix
# that is not on PATH (~/.local/games) still starts from the menu. CPack installs under its own
# prefix, so the path is written at install time.
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/packaging/${SPINDREL_APP_ID}.desktop\" entry)
  string(REPLACE \"Exec=spindrel\" \"Exec=\${CMAKE_INSTALL_PREFIX}/${SPINDREL_INSTALL_BINDIR}/spindrel\" entry \"\${entry}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/packaging/${SPINDREL_APP_ID}.desktop\" \"\${entry}\")
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/${SPINDREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${SPINDREL_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${SPINDREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${SPINDREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(s IN LISTS SPINDREL_ICON_SIZES)
  install(FILES ${SPINDREL_ICON_DIR}/icon_${s}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${s}x${s}/apps
          RENAME ${SPINDREL_APP_ID}.png)
endforeach()

# The licence, the changelog and the manual page, as Debian keeps them: the copyright file plain,
# the others compressed with no time stamp (gzip -n), so the package builds the same twice.
find_program(SPINDREL_GZIP gzip REQUIRED)
find_program(SPINDREL_HELP2MAN help2man REQUIRED)
set(SPINDREL_DOC_DIR ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${SPINDREL_DOC_DIR}/changelog.gz
  COMMAND ${SPINDREL_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${SPINDREL_DOC_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
# The page is made from the binary's own --help and --version, so the two never disagree; it is
# dated by the latest changelog entry, not by the day it was built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog SPINDREL_RELEASE_LINE REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" SPINDREL_RELEASE_DATE "${SPINDREL_RELEASE_LINE}")
execute_process(COMMAND date -d "${SPINDREL_RELEASE_DATE}" +%s OUTPUT_VARIABLE SPINDREL_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
add_custom_command(OUTPUT ${SPINDREL_DOC_DIR}/spindrel.6.gz
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SPINDREL_RELEASE_EPOCH} ${SPINDREL_HELP2MAN} --section=6 --no-info --no-discard-stderr
          "--name=one-touch arcade game: throw the ball across a turning road"
          --include=${PROJECT_SOURCE_DIR}/packaging/spindrel.h2m
          --output=${SPINDREL_DOC_DIR}/spindrel.6 $<TARGET_FILE:spindrel>
  COMMAND ${SPINDREL_GZIP} -9nf ${SPINDREL_DOC_DIR}/spindrel.6
  DEPENDS spindrel ${PROJECT_SOURCE_DIR}/packaging/spindrel.h2m VERBATIM)
add_custom_target(spindrel_docs ALL DEPENDS ${SPINDREL_DOC_DIR}/changelog.gz ${SPINDREL_DOC_DIR}/spindrel.6.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${SPINDREL_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${SPINDREL_DOC_DIR}/spindrel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Split the debug information off the installed binary (when it has any).
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SPINDREL_INSTALL_BINDIR}/spindrel\")
  set(dbg \"${CMAKE_BINARY_DIR}/debug/spindrel.debug\")
  file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/debug\")
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${bin}\" \"\${dbg}\" RESULT_VARIABLE r1)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --strip-unneeded --remove-section=.comment \"\${bin}\" RESULT_VARIABLE r2)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --add-gnu-debuglink=\${dbg} \"\${bin}\" RESULT_VARIABLE r3)
  if(r1 OR r2 OR r3)
    message(FATAL_ERROR \"could not split the debug information off \${bin}\")
  endif()
")

# --- The Debian package: cpack -G DEB in the build folder ---
set(CPACK_PACKAGE_NAME spindrel)
set(CPACK_PACKAGE_VENDOR "Spindrel")
set(CPACK_PACKAGE_CONTACT "Spindrel maintainers <maintainers@spindrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "One-touch arcade game: throw the ball across a turning road")
# Lines of the long description stay within lintian's 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "A ball rests on a road laid over a huge turning drum; one tap throws it
across the road, and the fences throw it back. Dodge the obstacles that ride
in on the drum, collect coins and level up, on one of twenty tracks with one
of thirty-six ball skins. Mouse, touch, keyboard and game pads all play it.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY spindrel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SPINDREL_HOMEPAGE}")
# Libraries from the binary's own links; the font, the GL driver and fontconfig are read at run time,
# SDL2_mixer is opened when a sound device is (so no link names it), and the music is Ogg Vorbis,
# which SDL2_mixer decodes with libvorbisfile.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum, fontconfig, libegl-mesa0, libgl1-mesa-dri, libsdl2-mixer-2.0-0, libvorbisfile3")
include(CPack)
