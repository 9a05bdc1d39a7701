// A deliberately unsafe inline function, the kind the check must catch: an
// ordinary inline body in an orvik namespace, emitted at -O0 as a weak copy
// compiled for this file's instruction set.

namespace orvik_kernel {
inline double leakyProduct(double a, double b) { return a * b + 1.0; }
}  // namespace orvik_kernel

double callLeaky(double a, double b) { return orvik_kernel::leakyProduct(a, b); }
