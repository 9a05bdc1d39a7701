# Which headers are public follows the directory layout: every header at the
# top of a library's directory is public, detail/ holds the few headers those
# include for their inline bodies, and internal/ and simd/ are private to the
# library's own sources. Each library names its public headers in one explicit
# list (ORVIK_KERNEL_PUBLIC_HEADERS, ORVIK_GPU_PUBLIC_HEADERS): that list
# becomes the target's HEADERS file set, and only the file set is installed.
#
# orvik_check_public_headers(<list variable>) stops the configure step when the
# list and the layout disagree: a top-level header left out of the list would be
# missing from an installed tree although a consumer may include it, and a
# header from internal/ or simd/ in the list would ship code meant to stay
# inside the library (machine-specific intrinsics among it). That a listed
# header includes only listed ones is checked by the package CI step, which
# compiles each installed header on its own against the install tree.
function(orvik_check_public_headers list_var)
  set(listed ${${list_var}})
  file(GLOB top_level RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  foreach(header IN LISTS top_level)
    if(NOT header IN_LIST listed)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${header} is public by its place at the top of the "
                          "directory but missing from ${list_var}; add it there, or move it to internal/")
    endif()
  endforeach()
  foreach(header IN LISTS listed)
    if(header MATCHES "(^|/)(internal|simd)/")
      message(FATAL_ERROR "${list_var} lists ${header}; headers in internal/ and simd/ are private and "
                          "never installed")
    endif()
  endforeach()
endfunction()
