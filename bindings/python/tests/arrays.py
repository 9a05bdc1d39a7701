"""Array helpers the batch tests share: bit-for-bit comparison, points with the
special rows the library defines results for, and arrays a batch must refuse."""

import numpy as np


def same_bits(a: np.ndarray, b: np.ndarray) -> bool:
    """Equal bit for bit, any NaN matching any NaN."""
    both_nan = np.isnan(a) & np.isnan(b)
    return bool(np.all((a.view(np.uint64) == b.view(np.uint64)) | both_nan))


def with_specials(a: np.ndarray, specials: list[list[float]]) -> np.ndarray:
    """a with its first rows replaced by the special ones (as many as fit)."""
    k = min(len(a), len(specials))
    if k:
        a[:k] = specials[:k]
    return a


def misaligned(shape: tuple[int, ...], dtype: type | np.dtype, offset: int) -> np.ndarray:
    """A zeroed array of shape and dtype whose data starts `offset` bytes past a 64-byte boundary."""
    size = int(np.prod(shape)) * np.dtype(dtype).itemsize
    raw = np.zeros(size + 64, dtype=np.uint8)
    start = (-raw.ctypes.data) % 64 + offset
    return raw[start:start + size].view(dtype).reshape(shape)


def read_only(a: np.ndarray) -> np.ndarray:
    a.flags.writeable = False
    return a
