# One static library per source folder: every .cpp/.h directly in the folder.
# Usage: vistel_add_library(<target> [PUBLIC <deps>...] [PRIVATE <deps>...])
function(vistel_add_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# One GoogleTest program per test folder: every .cpp directly in the folder.
# PLATFORM is the Qt platform the tests run on: offscreen (default) or xcb,
# which needs the private Xvfb that scripts/test starts. xcb tests run serially
# because they share that X server.
# Usage: vistel_add_test(<target> [PLATFORM offscreen|xcb] LINKS <deps>...)
function(vistel_add_test target)
  cmake_parse_arguments(ARG "" "PLATFORM" "LINKS" ${ARGN})
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${target} ${sources} "${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp")
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} vistel_test_support GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  # Compiled in, so that a test program run by hand behaves as under ctest.
  target_compile_definitions(${target} PRIVATE
    VISTEL_TEST_PLATFORM="${ARG_PLATFORM}"
    VISTEL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VISTEL_BINARY_PATH="$<TARGET_FILE:vistel>")
  # The text recognition engine's OpenMP workers spin while they wait; with
  # the whole suite running at once that made one page take ten times longer.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}" ENVIRONMENT_MODIFICATION "OMP_THREAD_LIMIT=set:1"
    TIMEOUT 600)
  if(ARG_PLATFORM STREQUAL "xcb")
    list(APPEND props RUN_SERIAL TRUE LABELS x11)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# One Google Benchmark program. GUI gives it the shared main that runs a
# QGuiApplication on the offscreen platform (for programs that draw), WIDGETS
# one that runs a QApplication (for programs that build widgets).
# Usage: vistel_add_benchmark(<target> [GUI|WIDGETS] SOURCES <files>... LINKS <deps>...)
function(vistel_add_benchmark target)
  cmake_parse_arguments(ARG "GUI;WIDGETS" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  if(ARG_GUI)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/bench/support/GuiBenchmarkMain.cpp"
      "${PROJECT_SOURCE_DIR}/bench/support/RunBenchmarks.cpp" "${PROJECT_SOURCE_DIR}/bench/support/RunBenchmarks.h")
    target_link_libraries(${target} PRIVATE Qt6::Gui)
  elseif(ARG_WIDGETS)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/bench/support/WidgetBenchmarkMain.cpp"
      "${PROJECT_SOURCE_DIR}/bench/support/RunBenchmarks.cpp" "${PROJECT_SOURCE_DIR}/bench/support/RunBenchmarks.h")
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
endfunction()

# Writes every target of the project with its sources and its PUBLIC and
# PRIVATE links to <build>/layering.txt, for scripts/check-layering.
# Call once, at the end of the top-level CMakeLists.txt.
function(vistel_write_layering)
  set(out "")
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${children})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(all ${target} LINK_LIBRARIES)
      get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
      if(NOT all)
        set(all "")
      endif()
      if(NOT public OR NOT type MATCHES "LIBRARY")
        set(public "")
      endif()
      list(FILTER public EXCLUDE REGEX "^\\$<LINK_ONLY:")
      set(private ${all})
      if(public)
        list(REMOVE_ITEM private ${public})
      endif()
      set(absolute "")
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
        list(APPEND absolute "${source}")
      endforeach()
      string(APPEND out "target ${target}\n")
      string(APPEND out "type ${type}\n")
      string(APPEND out "public ${public}\n")
      string(APPEND out "private ${private}\n")
      string(APPEND out "sources ${absolute}\n")
    endforeach()
  endwhile()
  file(WRITE "${PROJECT_BINARY_DIR}/layering.txt" "${out}")
endfunction()
