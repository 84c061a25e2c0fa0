# Install rules. Two layouts, chosen with -DZAZEVOR_INSTALL_LAYOUT at configure time or with the
# environment variable of the same name at install time:
#   office  the prefix becomes an office folder: the programs and their files as the program
#           folder expects them, the tools in werkzeuge/, the menu entries in share/ (default);
#   prefix  the tools in bin/, the office folder in lib/zazevor/, the menu entries and icons in
#           share/applications and share/icons, where the desktop finds them.
set(ZAZEVOR_INSTALL_LAYOUT office CACHE STRING "Install layout: office or prefix")
set_property(CACHE ZAZEVOR_INSTALL_LAYOUT PROPERTY STRINGS office prefix)

# The files come from the build by their generator paths; the rest is done by one script at
# install time, since what it writes depends on the prefix given to cmake --install.
install(CODE "
  set(ZZ_LAYOUT \"${ZAZEVOR_INSTALL_LAYOUT}\")
  if(DEFINED ENV{ZAZEVOR_INSTALL_LAYOUT})
    set(ZZ_LAYOUT \"\$ENV{ZAZEVOR_INSTALL_LAYOUT}\")
  endif()
  set(ZZ_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(ZZ_PROGRAMS \"$<TARGET_FILE:kalvor>;$<TARGET_FILE:velmaroadmin>\")
  set(ZZ_TOOLS \"$<TARGET_FILE:kalvor-db>;$<TARGET_FILE:kalvor-staff>;$<TARGET_FILE:kalvor-import>;${PROJECT_SOURCE_DIR}/tools/kalvor-setup;${PROJECT_SOURCE_DIR}/tools/kalvor-letters\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallOffice.cmake\")
")
