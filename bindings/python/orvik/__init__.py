"""orvik: geometry of real projective 3-space and S³ in double precision.

Every computation is the C++ library's, so the bits are the library's; see
__init__.pyi for the documented names.
"""

from orvik._orvik import *  # noqa: F401,F403
from orvik._orvik import __version__  # noqa: F401
