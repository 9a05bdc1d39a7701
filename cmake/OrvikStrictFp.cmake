# Flags for the library's own sources. -ffp-contract=off stops the compiler
# from fusing a product into a sum (one rounding instead of two), which would
# change results that are specified bit for bit. It is PRIVATE on purpose: the
# inline parts of the headers guard themselves (detail/inline_guards.hpp), so the
# library never imposes its floating-point mode on a consumer's own code.
#
# -ftrapping-math goes only where the target has floating-point exceptions to
# keep: WebAssembly has no status flags and no traps, and Clang there warns
# that it ignores the flag, an error under -Werror. Nothing is lost by leaving
# it out where nothing could observe an exception.
include(CheckCXXSourceCompiles)

function(_orvik_check_trapping_math)
  if(DEFINED ORVIK_HAVE_TRAPPING_MATH)
    return()
  endif()
  # Compile only: a link would be slow on some targets and prove nothing.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(CMAKE_REQUIRED_FLAGS "-ftrapping-math -Werror")
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("double f(double x) { return x * 3.0; }" ORVIK_HAVE_TRAPPING_MATH)
endfunction()

function(orvik_strict_fp target)
  _orvik_check_trapping_math()
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math -fno-associative-math
                         -fno-reciprocal-math -fsigned-zeros
                         $<$<BOOL:${ORVIK_HAVE_TRAPPING_MATH}>:-ftrapping-math>)
endfunction()
