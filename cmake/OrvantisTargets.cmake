# Helpers shared by the folders' build files.

# Sources of a folder: every .cpp directly inside it and in its sub-folders.
function(orv_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# What makes `target` (a shared library) a COM module: built with hidden visibility, it exports
# only the four COM entry points (see cmake/com-module.map), and leaves no symbol undefined.
function(orv_com_library target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/com-module.map"
    "-Wl,--no-undefined")
endfunction()

# A COM module of every source in `dir` (the test programs' stand-in modules).
function(orv_com_module target dir)
  orv_glob_sources(_srcs "${dir}")
  add_library(${target} SHARED ${_srcs})
  orv_com_library(${target})
  target_link_libraries(${target} PRIVATE orvframework orvplatform_module orvplatform)
endfunction()

# One of the system's modules, of the sources of the calling folder:
#   orv_module(<target> CORE <core> ENTRY <file> [PROGRAM] [DEPENDS <target>...])
# Everything but the entry file is the static library <core>, so that the tests can build the
# module's classes into their programs (an interface library when there is nothing else); the
# module itself is the entry file linked with it: a COM module (orv_com_library, its classes
# hidden too) or, with PROGRAM, a program. Both go to bin/, with the folder's resources/ beside
# them (orv_module_resources). DEPENDS: what the module loads by name at run time, built with it.
function(orv_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PROGRAM" "CORE;ENTRY" "DEPENDS")
  set(_dir "${CMAKE_CURRENT_SOURCE_DIR}")
  set(_libs orvframework orvplatform_module orvplatform)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${_dir}/*.cpp")
  list(REMOVE_ITEM _srcs "${_dir}/${arg_ENTRY}")
  if(_srcs)
    add_library(${arg_CORE} STATIC ${_srcs})
    target_link_libraries(${arg_CORE} PUBLIC ${_libs})
    if(NOT arg_PROGRAM)
      set_target_properties(${arg_CORE} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
  else()
    add_library(${arg_CORE} INTERFACE)
    target_link_libraries(${arg_CORE} INTERFACE ${_libs})
  endif()
  if(arg_PROGRAM)
    add_executable(${target} "${_dir}/${arg_ENTRY}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  else()
    add_library(${target} SHARED "${_dir}/${arg_ENTRY}")
    orv_com_library(${target})
  endif()
  target_link_libraries(${target} PRIVATE ${arg_CORE} ${_libs})
  orv_module_resources(${target} "${_dir}/resources")
  orv_module_version(${target})
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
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

# The version resource of a module: version.txt in its resource folder (format in
# platform/process/fileversion.h), written from cmake/version.txt.in with the project's version.
function(orv_module_version target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    get_target_property(_out ${target} RUNTIME_OUTPUT_DIRECTORY)
    set(ORV_MODULE_FILE ${target})
  else()
    get_target_property(_out ${target} LIBRARY_OUTPUT_DIRECTORY)
    set(ORV_MODULE_FILE ${target}.dll)
  endif()
  if(NOT _out)
    set(_out "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(ORV_MODULE_NAME ${target})
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version.txt.in" "${_out}/${target}.res/version.txt" @ONLY)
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
