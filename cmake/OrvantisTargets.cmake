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
