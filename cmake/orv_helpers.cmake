# Helpers shared by the areas' CMakeLists.txt files.

# orv_core_library(NAME SOURCES... [DEPS ...]) — a Qt-free static library; built in every
# configuration, the sanitizer pass included.
function(orv_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY ORV_CORE_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# orv_test(NAME SOURCES... [DEPS ...] [GUI]) — one GoogleTest executable registered with CTest.
# GUI tests are skipped in the core-only configuration and run with the offscreen platform.
function(orv_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ORV_TESTS)
    return()
  endif()
  if(ARG_GUI AND ORV_CORE_ONLY)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORV_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE orv_test_support ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${ORV_TEST_BIN_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
endfunction()

# orv_area(CORE_LIB [DEPS ...] [UI_DEPS ...]) — the usual shape of an area folder:
#   <area>/*.cpp      a Qt-free static library CORE_LIB (built in every configuration)
#   <area>/ui/*.cpp   windows and widgets, compiled into orv_gui (skipped when ORV_CORE_ONLY)
# Files are picked up by glob, so adding a source file needs no CMake edit.
function(orv_area core_lib)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(core_sources)
    orv_core_library(${core_lib} SOURCES ${core_sources} DEPS ${ARG_DEPS})
  endif()
  if(NOT ORV_CORE_ONLY)
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
    if(ui_sources)
      target_sources(orv_gui PRIVATE ${ui_sources})
    endif()
    if(core_sources)
      target_link_libraries(orv_gui PUBLIC ${core_lib})
    endif()
    if(ARG_UI_DEPS)
      target_link_libraries(orv_gui PUBLIC ${ARG_UI_DEPS})
    endif()
  endif()
endfunction()

# orv_area_tests(NAME [DEPS ...]) — in tests/<area>/: each *_test.cpp becomes a core test
# executable NAME_<file> linked with DEPS; each *_uitest.cpp becomes a widget test linked with
# orv_gui (offscreen, skipped when ORV_CORE_ONLY).
function(orv_area_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS core_tests)
    get_filename_component(stem ${src} NAME_WE)
    orv_test(${prefix}_${stem} SOURCES ${src} DEPS ${ARG_DEPS})
  endforeach()
  file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_uitest.cpp)
  foreach(src IN LISTS ui_tests)
    get_filename_component(stem ${src} NAME_WE)
    orv_test(${prefix}_${stem} GUI SOURCES ${src} DEPS orv_gui Qt6::Test ${ARG_DEPS})
  endforeach()
endfunction()

# orv_module(NAME SOURCES... [DEPS ...]) — a program module (services/ui/program_module.h): the
# shared library NAME.so beside bin/orv, installed into the program folder, loaded on first use.
# Only its entry is exported; the static libraries inside keep their own copies. Not built when
# ORV_CORE_ONLY. Tests link it with orv_link_module: the program then finds the entry in the process.
function(orv_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ORV_CORE_ONLY)
    return()
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ORV_BIN_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined)
  if(TARGET orv)
    add_dependencies(orv ${name})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION lib/orvane)
endfunction()

# orv_link_module(TARGET MODULE) — links a test program with a program module, kept even though
# nothing refers to it by name (the entry is looked up at run time).
function(orv_link_module target module)
  if(TARGET ${target} AND TARGET ${module})
    target_link_libraries(${target} PRIVATE ${module})
    target_link_options(${target} PRIVATE -Wl,--no-as-needed)
  endif()
endfunction()
