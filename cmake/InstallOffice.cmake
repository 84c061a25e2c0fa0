# Run by cmake --install (see Install.cmake) with ZZ_LAYOUT, ZZ_SOURCE_DIR, ZZ_PROGRAMS and
# ZZ_TOOLS set. Lays out an office folder; an office's own files (its text lists) that are there
# already are kept, so that installing a new version over an office changes only the programs.

if(ZZ_LAYOUT STREQUAL "office")
  set(office "${CMAKE_INSTALL_PREFIX}")
  set(tools "${CMAKE_INSTALL_PREFIX}/werkzeuge")
elseif(ZZ_LAYOUT STREQUAL "prefix")
  set(office "${CMAKE_INSTALL_PREFIX}/lib/zazevor")
  set(tools "${CMAKE_INSTALL_PREFIX}/bin")
else()
  message(FATAL_ERROR "ZAZEVOR_INSTALL_LAYOUT is \"${ZZ_LAYOUT}\"; use office or prefix.")
endif()
set(share "${CMAKE_INSTALL_PREFIX}/share")
set(dest "$ENV{DESTDIR}")

file(INSTALL ${ZZ_PROGRAMS} DESTINATION "${office}" USE_SOURCE_PERMISSIONS)
file(INSTALL ${ZZ_TOOLS} DESTINATION "${tools}" USE_SOURCE_PERMISSIONS)
foreach(folder txt system Protokoll Serienbrief vorlagen hilfe daten)
  file(MAKE_DIRECTORY "${dest}${office}/${folder}")
endforeach()
file(INSTALL "${ZZ_SOURCE_DIR}/docs/help/report.html" DESTINATION "${office}/hilfe")

# The office's lists are ASCII text with CR LF line ends, as the programs write them.
function(zz_office_list name)
  set(path "${dest}${office}/txt/${name}")
  if(EXISTS "${path}")
    message(STATUS "Kept: ${office}/txt/${name}")
    return()
  endif()
  string(REPLACE ";" "\r\n" text "${ARGN}")
  file(WRITE "${path}" "${text}\r\n")
  message(STATUS "Installing: ${office}/txt/${name}")
endfunction()
zz_office_list(typen.txt AZ SO KL)
zz_office_list(angebot.txt Fax Email Post)

# An Exec value: % doubled, and the program in double quotes when it holds a blank or another
# character that the desktop's command line treats specially.
function(zz_exec_value path out)
  string(REPLACE "%" "%%" value "${path}")
  if(value MATCHES "[] \t\"'\\\\<>~|&;$*?#()`[]")
    foreach(c "\\" "\"" "`" "$")
      string(REPLACE "${c}" "\\${c}" value "${value}")
    endforeach()
    set(value "\"${value}\"")
  endif()
  # The value is a string of the desktop entry: its own backslashes are doubled once more.
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(program kalvor velmaroadmin)
  set(icon_dir "${share}/icons/hicolor/scalable/apps")
  file(INSTALL "${ZZ_SOURCE_DIR}/packaging/zazevor-${program}.svg" DESTINATION "${icon_dir}")
  zz_exec_value("${office}/${program}" ZZ_EXEC)
  string(REPLACE "\\" "\\\\" ZZ_PATH "${office}")
  if(ZZ_LAYOUT STREQUAL "prefix")
    set(ZZ_ICON "zazevor-${program}")
  else()
    # The office's share/ is not one the desktop searches: the entry names the icon's file.
    string(REPLACE "\\" "\\\\" ZZ_ICON "${icon_dir}/zazevor-${program}.svg")
  endif()
  set(entry "${dest}${share}/applications/zazevor-${program}.desktop")
  configure_file("${ZZ_SOURCE_DIR}/packaging/zazevor-${program}.desktop.in" "${entry}" @ONLY)
  message(STATUS "Installing: ${share}/applications/zazevor-${program}.desktop")
endforeach()
