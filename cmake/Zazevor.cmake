# zz_add_library(<name> SOURCES ... LIBS ...)
#   One static library per folder of src/. Its folder is on the include path as <src>/,
#   so code includes "platform/text/inifile.h", "app/fmain.h" and so on.
function(zz_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# The folder for the tests' scratch files (TMPDIR): a memory file system where there is room,
# since the tests write and sync many small databases and a busy disk makes each sync wait. Set
# it empty to keep the system's own temporary folder.
if(NOT DEFINED ZAZEVOR_TEST_TMPDIR)
  set(zz_test_tmpdir "")
  if(IS_DIRECTORY /dev/shm)
    execute_process(COMMAND df -Pk /dev/shm OUTPUT_VARIABLE zz_df RESULT_VARIABLE zz_df_status
                    ERROR_QUIET)
    if(zz_df_status EQUAL 0 AND zz_df MATCHES "\n[^ ]+ +[0-9]+ +[0-9]+ +([0-9]+)")
      # Room for the install test's copy of the programs and a few LibreOffice profiles, and the
      # right to run programs from there (the install test runs its copy).
      if(CMAKE_MATCH_1 GREATER 1048576)
        execute_process(COMMAND findmnt -no OPTIONS --target /dev/shm OUTPUT_VARIABLE zz_shm_opts
                        RESULT_VARIABLE zz_shm_status ERROR_QUIET)
        string(STRIP "${zz_shm_opts}" zz_shm_opts)
        if(zz_shm_status EQUAL 0 AND NOT zz_shm_opts MATCHES "(^|,)noexec(,|$)")
          set(zz_test_tmpdir /dev/shm)
        endif()
      endif()
    endif()
  endif()
  set(ZAZEVOR_TEST_TMPDIR "${zz_test_tmpdir}" CACHE PATH
      "Scratch folder (TMPDIR) of the tests; empty: the system's temporary folder")
endif()

# zz_add_test(<name> SOURCES ... LIBS ... [SUITE <function>] [APPLICATION core|widgets|office]
#             [ENGINE sqlite|postgres|optional] [DEFINITIONS ...] [DEPENDS ...]
#             [ADDRESS_SPACE_KB <kb>] [SKIP_RETURN_CODE <code>] [TIMEOUT <seconds>]
#             [COST <seconds>])
#   One Qt Test executable for one test class, registered with CTest; runs offscreen with the
#   German locale. Named tst_<folder>_<class>: the folder under tests/ with _ for /, the class as
#   its file tst_<class>.cpp names it (left out where it repeats the folder), then _sqlite or
#   _postgres for a class that runs on one engine.
#   SUITE: the executable gets the shared main (testsupport/testmain.cpp), which runs the class
#   that <function> makes in an APPLICATION (default office: as kalvor sets up its own). With
#   ENGINE the function takes the TestDatabases to run on: fresh SQLite databases, those of the
#   PostgreSQL test server (skipped when ZZ_TEST_PG_URI is not set), or the server's or null.
#   Without SUITE the sources bring their own main.
#   DEFINITIONS are compile definitions of the executable, DEPENDS targets built before it.
#   ADDRESS_SPACE_KB runs it under that `ulimit -v`, with every program it starts; an exit with
#   SKIP_RETURN_CODE counts as skipped. COST is about the seconds it takes on two cores in a
#   parallel run: CTest starts the long ones first, so that a parallel run does not end waiting
#   on one that started last. Given only to the tests of several seconds, and kept near their
#   time: a COST stands over the time CTest recorded for the test, while a test without one is
#   placed by that record (in a new build folder, in the order of registration).
#   Every test keeps its scratch files in ZAZEVOR_TEST_TMPDIR (see below).
function(zz_add_test name)
  cmake_parse_arguments(ARG ""
    "SUITE;APPLICATION;ENGINE;ADDRESS_SPACE_KB;SKIP_RETURN_CODE;TIMEOUT;COST"
    "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  if(ARG_SUITE)
    if(NOT ARG_APPLICATION)
      set(ARG_APPLICATION office)
    endif()
    set(applications core widgets office)
    list(FIND applications "${ARG_APPLICATION}" application)
    if(application LESS 0)
      message(FATAL_ERROR "zz_add_test(${name}): APPLICATION is core, widgets or office")
    endif()
    set(engine 0)
    if(ARG_ENGINE)
      set(engines sqlite postgres optional)
      list(FIND engines "${ARG_ENGINE}" engine)
      if(engine LESS 0)
        message(FATAL_ERROR "zz_add_test(${name}): ENGINE is sqlite, postgres or optional")
      endif()
      math(EXPR engine "${engine} + 1")
    endif()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/testsupport/testmain.cpp)
    target_compile_definitions(${name} PRIVATE ZZ_TEST_SUITE=${ARG_SUITE}
      ZZ_TEST_APPLICATION=${application} ZZ_TEST_ENGINE=${engine})
    if(application GREATER 0)
      target_link_libraries(${name} PRIVATE platform_shell Qt6::Widgets)
    endif()
    if(ARG_ENGINE STREQUAL "postgres" AND NOT ARG_SKIP_RETURN_CODE)
      set(ARG_SKIP_RETURN_CODE 77)
    endif()
  endif()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(ARG_ADDRESS_SPACE_KB)
    add_test(NAME ${name}
      COMMAND sh -c "ulimit -v ${ARG_ADDRESS_SPACE_KB} && exec \"$0\"" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QT_LOGGING_RULES=qt.qpa.*=false")
  if(ZAZEVOR_TEST_TMPDIR)
    list(APPEND environment "TMPDIR=${ZAZEVOR_TEST_TMPDIR}")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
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
