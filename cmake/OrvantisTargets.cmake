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
