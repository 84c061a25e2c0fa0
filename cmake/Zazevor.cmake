# zz_add_library(<name> SOURCES ... LIBS ...)
#   One static library per folder of src/. Its folder is on the include path as <src>/,
#   so code includes "platform/text/inifile.h", "app/fmain.h" and so on.
function(zz_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zz_add_test(<name> SOURCES ... LIBS ... [ADDRESS_SPACE_KB <kb>] [SKIP_RETURN_CODE <code>])
#   One Qt Test executable, registered with CTest; runs offscreen with the German locale.
#   ADDRESS_SPACE_KB runs it under that `ulimit -v`, with every program it starts; an exit with
#   SKIP_RETURN_CODE counts as skipped.
function(zz_add_test name)
  cmake_parse_arguments(ARG "" "ADDRESS_SPACE_KB;SKIP_RETURN_CODE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  if(ARG_ADDRESS_SPACE_KB)
    add_test(NAME ${name}
      COMMAND sh -c "ulimit -v ${ARG_ADDRESS_SPACE_KB} && exec \"$0\"" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 300)
  if(ARG_SKIP_RETURN_CODE)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
  endif()
endfunction()

# Adds each named folder that holds a CMakeLists.txt (folders are filled one issue at a time).
macro(zz_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()
