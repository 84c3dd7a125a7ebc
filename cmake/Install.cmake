# Install rules and the Debian package. An installed game keeps its binary in PREFIX/bin and its
# assets in PREFIX/share/spindrel, where it finds them relative to itself; the build folder keeps
# working as it is. The installed binary is stripped; its debug information stays apart in
# BUILD/debug/spindrel.debug, linked from the binary by a debug link.
include(GNUInstallDirs)

set(SPINDREL_APP_ID com.spindrel.game)

install(TARGETS spindrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Source assets first, then the generated ones, the order the game reads its asset roots in.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/spindrel)
install(DIRECTORY ${SPINDREL_GENERATED_ASSETS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/spindrel)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${SPINDREL_APP_ID}.desktop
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

# Split the debug information off the installed binary (when it has any).
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/spindrel\")
  set(dbg \"${CMAKE_BINARY_DIR}/debug/spindrel.debug\")
  file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/debug\")
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${bin}\" \"\${dbg}\" RESULT_VARIABLE r1)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --strip-unneeded \"\${bin}\" RESULT_VARIABLE r2)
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
set(CPACK_PACKAGE_DESCRIPTION
    "A ball rests on a road laid over a huge turning drum; one tap throws it across the road, fences throw it back. Dodge obstacles, collect coins, level up, pick one of 20 tracks and 36 ball skins.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY spindrel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://spindrel.invalid")
# Libraries from the binary's own links; the font, the GL driver and fontconfig are read at run time,
# SDL2_mixer is opened when a sound device is (so no link names it), and the music is Ogg Vorbis,
# which SDL2_mixer decodes with libvorbisfile.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum, fontconfig, libegl-mesa0, libgl1-mesa-dri, libsdl2-mixer-2.0-0, libvorbisfile3")
include(CPack)
