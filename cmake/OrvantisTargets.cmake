# Helpers shared by the folders' build files.

# Sources of a folder: every .cpp directly inside it and in its sub-folders.
function(orv_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# A COM module: a shared library built with hidden visibility that exports only
# the four COM entry points (see cmake/com-module.map).
function(orv_com_module target dir)
  orv_glob_sources(_srcs "${dir}")
  add_library(${target} SHARED ${_srcs})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/com-module.map"
    "-Wl,--no-undefined")
  target_link_libraries(${target} PRIVATE orvframework orvplatform_module orvplatform)
endfunction()

# Resources of a module (string table, dialogs, menus: one data file per kind in `dir`):
# copied to <output dir of target>/<target's output name>.res/, where the module finds them
# at run time (platform/base/resources.h). Kept up to date when a file changes.
function(orv_module_resources target dir)
  file(GLOB _files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dir}/*")
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    get_target_property(_out ${target} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(_out ${target} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  if(NOT _out)
    set(_out "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(_resdir "${_out}/${_name}.res")
  set(_copies "")
  foreach(f ${_files})
    get_filename_component(_n "${f}" NAME)
    add_custom_command(OUTPUT "${_resdir}/${_n}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_resdir}"
      COMMAND ${CMAKE_COMMAND} -E copy "${f}" "${_resdir}/${_n}"
      DEPENDS "${f}" VERBATIM)
    list(APPEND _copies "${_resdir}/${_n}")
  endforeach()
  add_custom_target(${target}_resources ALL DEPENDS ${_copies})
  add_dependencies(${target} ${target}_resources)
endfunction()

# Test programs are compiled in batches (unity build): each batch of ORVANTIS_UNITY_BATCH
# sources is one translation unit, so the headers every test reads (GoogleTest, the platform's)
# are compiled once per batch instead of once per file; this is most of the build's time.
# The files of one batch share one translation unit: their helpers in anonymous namespaces and
# their static functions and constants need names unique within the program (helpers that
# several files need live in a header of the folder instead). The programs named in
# ORV_TEST_UNITY_EXCLUDED keep one translation unit per file; a clashing file can also leave the
# batches (set_source_files_properties(f PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)).
# -DORVANTIS_UNITY_TESTS=OFF compiles every test program file by file;
# -DORVANTIS_UNITY_EXCLUDE="a_tests;b_tests" adds programs to the list in one build tree
# (scripts/build.sh does so for a program whose batch does not compile, and says so).
option(ORVANTIS_UNITY_TESTS "Compile the test programs in batches (unity build)" ON)
set(ORVANTIS_UNITY_BATCH 8 CACHE STRING "Test sources per unity batch")
set(ORVANTIS_UNITY_EXCLUDE "" CACHE STRING "Test programs compiled file by file in this tree")
set(ORV_TEST_UNITY_EXCLUDED ${ORVANTIS_UNITY_EXCLUDE})
function(orv_test_unity target)
  if(ORVANTIS_UNITY_TESTS AND NOT target IN_LIST ORV_TEST_UNITY_EXCLUDED)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ORVANTIS_UNITY_BATCH})
  endif()
endfunction()
