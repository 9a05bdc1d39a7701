# Flags for the library's own sources. -ffp-contract=off stops the compiler
# from fusing a product into a sum (one rounding instead of two), which would
# change results that are specified bit for bit. It is PRIVATE on purpose: the
# inline parts of the headers guard themselves (detail/rounding.hpp), so the
# library never imposes its floating-point mode on a consumer's own code.
function(orvik_strict_fp target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math -fno-associative-math
                         -fno-reciprocal-math -fsigned-zeros -ftrapping-math)
endfunction()
