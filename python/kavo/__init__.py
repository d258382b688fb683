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

from . import _display
from ._display import correlation_svg, results_to_dict, results_to_pandas  # noqa: F401

_display.install(_kavo)
