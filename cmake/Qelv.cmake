# qelv_add_library(<target> [DEPS <targets>...])
# Every .cpp of the calling folder belongs to the library, so adding a unit needs no edit here.
function(qelv_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# add_qelv_test(<name> <sources>... [DEPS <targets>...])
# One executable per test file; CTest runs them in parallel, each offscreen.
function(add_qelv_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE qelv_testsupport ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name})
  set(_environment "QT_QPA_PLATFORM=offscreen" "QELV_BUILD_BIN=${QELV_PROGRAM_DIR}" "QELV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                   ${QELV_SANITIZER_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_environment}" TIMEOUT 600)
endfunction()

# Every <name>_test.cpp of the calling folder becomes the test <prefix>_<name>.
function(qelv_add_folder_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_file ${_tests})
    get_filename_component(_stem ${_file} NAME_WE)
    string(REGEX REPLACE "_test$" "" _stem ${_stem})
    add_qelv_test(${prefix}_${_stem} ${_file} DEPS ${ARG_DEPS})
  endforeach()
endfunction()
