# Installing Korvel as a desktop application: the program with its library,
# engine and fonts in a private folder (<prefix>/lib/korvel, found through
# $ORIGIN), a `korvel` command in <prefix>/bin, the launcher entry and the
# hicolor icons rendered from the application's own artwork.
include(GNUInstallDirs)

set(KORVEL_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/korvel)

install(TARGETS korvel korvel-hub-engine korvel-text-recognition korvel-brief-pdf RUNTIME DESTINATION ${KORVEL_PRIVATE_DIR})
install(TARGETS App ${KORVEL_COMPANION_LIBRARIES} LIBRARY DESTINATION ${KORVEL_PRIVATE_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/fonts DESTINATION ${KORVEL_PRIVATE_DIR} OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/highlight DESTINATION ${KORVEL_PRIVATE_DIR} OPTIONAL)
set_target_properties(App PROPERTIES INSTALL_RPATH "$ORIGIN")
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(RELATIVE_PATH target \"\${bin}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVEL_PRIVATE_DIR}/korvel\")
  execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink \"\${target}\" \"\${bin}/korvel\")
  message(STATUS \"Installing: \${bin}/korvel -> \${target}\")
")

install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon theme: the scalable drawing and PNGs of the usual sizes.
add_executable(korvel-render-icon ${CMAKE_CURRENT_LIST_DIR}/render_icon.cpp)
target_link_libraries(korvel-render-icon PRIVATE App korvel_warnings)
set_target_properties(korvel-render-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools
                                                    BUILD_RPATH ${CMAKE_BINARY_DIR}/bin)
set(_korvel_logo ${PROJECT_SOURCE_DIR}/app/assets/logo/korvel.svg)
set(_korvel_icon_pngs)
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/korvel.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
    COMMAND korvel-render-icon ${size} ${png}
    DEPENDS korvel-render-icon ${_korvel_logo} VERBATIM)
  list(APPEND _korvel_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(korvel_icons ALL DEPENDS ${_korvel_icon_pngs})
install(FILES ${_korvel_logo} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
