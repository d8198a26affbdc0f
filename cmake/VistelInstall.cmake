# `cmake --install build --prefix <prefix>`: the two programs, the application
# the first one starts, their desktop entries and the program's icons where
# menus, autostart and file managers look. A self-update replaces exactly
# these files.
install(TARGETS vistel vistel-share RUNTIME DESTINATION bin)
install(TARGETS vistel-app RUNTIME DESTINATION libexec/vistel)

set(desktop_dir "${PROJECT_SOURCE_DIR}/resources/desktop")
install(FILES "${desktop_dir}/vistel.svg" DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES "${desktop_dir}/vistel-${size}.png" DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME vistel.png)
endforeach()

# The entries name the programs by their installed path, known only when
# installing (the prefix can be chosen then).
foreach(entry vistel vistel-share)
  install(CODE "
    set(VISTEL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
    configure_file(\"${desktop_dir}/${entry}.desktop.in\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/${entry}.desktop\")
  ")
endforeach()
