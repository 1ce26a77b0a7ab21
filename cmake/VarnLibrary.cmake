# varn_library(<name> [DEPS <targets>...] [PUBLIC_LIBS <libs>...] [EXCLUDE <files>...]
#              [SUBDIRS <folders>...] [TEST_PROPERTIES <property> <value> ...]
#              [DISPLAY_TESTS <test files>...])
#
# One library per folder: every .cpp beside the CMakeLists.txt that is not a
# test becomes part of the library; every *_test.cpp becomes its own test
# program linked against the library, so that one broken test file never
# hides the others. SUBDIRS adds the sources and tests of sub-folders to the
# same library (a folder split by concern that still links as one).
# DISPLAY_TESTS names the test files that open windows: they take the
# "display" resource lock (windows on one display take each other's focus),
# so the folder's other tests still run in parallel.
function(varn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS;TEST_LIBS;EXCLUDE;SUBDIRS;TEST_PROPERTIES;DISPLAY_TESTS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(subdir IN LISTS ARG_SUBDIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${subdir})
  endforeach()
  set(sources)
  set(tests)
  set(test_support)
  foreach(dir IN LISTS dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    file(GLOB dir_support CONFIGURE_DEPENDS ${dir}/*_testing.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND tests ${dir_tests})
    list(APPEND test_support ${dir_support})
  endforeach()
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  if(test_support)
    list(REMOVE_ITEM sources ${test_support})
  endif()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # Header-only so far.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} ${scope} ${ARG_DEPS} ${ARG_PUBLIC_LIBS})

  if(test_support)
    add_library(${name}_testing STATIC ${test_support})
    target_link_libraries(${name}_testing PUBLIC ${name} GTest::gtest GTest::gmock ${ARG_TEST_LIBS})
  endif()

  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    set(test_target ${name}_${stem})
    add_executable(${test_target} ${test_source})
    target_link_libraries(${test_target} PRIVATE ${name} GTest::gtest_main GTest::gmock ${ARG_TEST_LIBS})
    if(test_support)
      target_link_libraries(${test_target} PRIVATE ${name}_testing)
    endif()
    set(test_properties ${ARG_TEST_PROPERTIES})
    get_filename_component(test_file ${test_source} NAME)
    if(test_file IN_LIST ARG_DISPLAY_TESTS)
      list(APPEND test_properties RESOURCE_LOCK display)
    endif()
    gtest_discover_tests(${test_target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "VARN_SOURCE_ROOT=${PROJECT_SOURCE_DIR}" ${test_properties})
  endforeach()
endfunction()
