"""KAVO from Python: the compiled library (kavo._kavo) and the helpers around it."""
from . import _kavo
from ._kavo import *  # noqa: F401,F403  (the module's whole interface)
from ._kavo import __version__

__doc__ = _kavo.__doc__

# The compiled classes show themselves as kavo.X (help, repr, tracebacks).
for _name in dir(_kavo):
    _object = getattr(_kavo, _name)
    if isinstance(_object, type) and getattr(_object, "__module__", "") == _kavo.__name__:
        _object.__module__ = __name__
del _name, _object

from typing import Dict as _Dict
from typing import Sequence as _Sequence
from typing import Union as _Union

import numpy.typing as _npt

from . import _display
from ._display import correlation_svg, results_to_dict, results_to_pandas  # noqa: F401
from ._types import (BoolArray, ComparisonColumns, FloatArray, IntArray,  # noqa: F401
                     OutOfRange, Statistics)

# A tensor for compare(): a result, a fit, a 3x3 order matrix or the five order values.
TensorLike = _Union[Tensor, _npt.ArrayLike]  # noqa: F405
# One medium's couplings, or one Couplings per medium.
Media = _Union[Couplings, _Sequence[Couplings]]  # noqa: F405
# Domains: {name: residue ranges}, or ["NAME:RANGES", ...].
Domains = _Union[_Dict[str, str], _Sequence[str]]

_display.install(_kavo)

from .trajectory import (  # noqa: F401,E402  (MDAnalysis is imported only when a trajectory is read)
    Trajectory,
    TrajectoryResult,
    predict_trajectory,
    read_trajectory,
)
