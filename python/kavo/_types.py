"""Types of the dicts and arrays the module returns, for annotations in user code
(kavo.Statistics, kavo.FloatArray, ...); at run time the dicts are plain dicts."""
from typing import List, TypedDict

import numpy as np
import numpy.typing as npt

FloatArray = npt.NDArray[np.float64]
IntArray = npt.NDArray[np.int32]
BoolArray = npt.NDArray[np.bool_]


class Statistics(TypedDict):
    """Comparison.statistics: every statistic over the measured couplings, N-H scale.
    rmsd (Hz), Pearson r with its probability and Fisher z, Q, the regression line's
    offset (Hz) and slope with their errors, its chi2 and goodness of fit, and n."""
    rmsd: float
    r: float
    prob: float
    z: float
    q: float
    offset: float
    offset_error: float
    slope: float
    slope_error: float
    chi2: float
    fit_q: float
    n: int


class ComparisonColumns(TypedDict):
    """Comparison.to_dict(): one entry per coupling in file order; couplings in Hz."""
    residue: List[int]
    type: List[int]
    measured: List[float]
    predicted: List[float]
    has_vector: List[bool]


class OutOfRange(TypedDict):
    """One row of Fit.out_of_range: a coupling the fit does not bring within
    measured +- error (Hz); index counts the fitted couplings from 1."""
    index: int
    measured: float
    low: float
    high: float
    back_calculated: float

