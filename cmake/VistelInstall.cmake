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
# installing (the prefix can be chosen then). `Exec=` holds the path quoted
# for the launcher and then escaped as a string value, so a prefix with a
# blank, quote or `$` still starts the program; `TryExec=` only escaped.
set(DESKTOP_DIR "${desktop_dir}")
foreach(ENTRY vistel vistel-share)
  string(CONFIGURE [[
    set(program "${CMAKE_INSTALL_PREFIX}/bin/@ENTRY@")
    string(REPLACE "\\" "\\\\" quoted "${program}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\`" quoted "${quoted}")
    string(REPLACE "$" "\\$" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" VISTEL_EXEC "\"${quoted}\"")
    string(REPLACE "\\" "\\\\" VISTEL_TRYEXEC "${program}")
    set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/@ENTRY@.desktop")
    configure_file("@DESKTOP_DIR@/@ENTRY@.desktop.in" "${target}" @ONLY)
    message(STATUS "Installing: ${target}")
  ]] code @ONLY)
  install(CODE "${code}" COMPONENT desktop-entries)
endforeach()
