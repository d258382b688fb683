# Ctrl-C in Python: SIGINT during a long call raises KeyboardInterrupt soon,
# from predict, predict_many, fit and predict_ensemble alike.
import os
import signal
import threading
import time

import pytest

import kavo
from conftest import EXAMPLES

# Calls that take far longer than the bound below if nothing stops them.
FINE = dict(digit_beta=60, digit_alpha=120, digit_gamma=60)


@pytest.fixture(scope="module")
def inputs():
    s = kavo.read_structure(str(EXAMPLES / "2MJB.model1.kavo-pdb"))
    c = kavo.read_couplings(str(EXAMPLES / "2MJB.tensor501.Nflip.kavo-dc"))
    return s, c


CALLS = {
    "predict": lambda s, c: kavo.predict(s, kavo.Settings(digit_beta=3, digit_alpha=6,
                                                          digit_gamma=6), c,
                                         threads=2, errors=1000000),
    "predict_many": lambda s, c: kavo.predict_many([s] * 64, kavo.Settings(**FINE), threads=2),
    "fit": lambda s, c: kavo.fit(s, c, errors=1000000),
    "predict_ensemble": lambda s, c: kavo.predict_ensemble([s] * 64, kavo.Settings(**FINE),
                                                           threads=2),
}


@pytest.mark.parametrize("name", CALLS)
def test_sigint_raises_keyboard_interrupt_within_a_second(name, inputs):
    delay = 0.3
    timer = threading.Timer(delay, os.kill, (os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            CALLS[name](*inputs)
    finally:
        timer.cancel()
    # A behaviour bound, generous for a loaded machine: about a second.
    assert time.monotonic() - start - delay < 2.0, name


def test_a_handler_that_does_not_raise_lets_the_call_finish(inputs):
    s, c = inputs
    # 20000 replicas take a quarter of a second here: the signal, 50 ms in,
    # comes while the fit runs.
    coarse = kavo.Settings(digit_beta=3, digit_alpha=6, digit_gamma=6)
    quiet = kavo.fit(s, c, coarse, errors=20000, seed=5)
    seen = []
    previous = signal.signal(signal.SIGINT, lambda *_: seen.append(time.monotonic()))
    try:
        timer = threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        f = kavo.fit(s, c, coarse, errors=20000, seed=5)
        returned = time.monotonic()
        timer.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    # The handler ran inside the call, which went on to its end.
    assert len(seen) == 1 and seen[0] < returned
    # The same spread as without the signal.
    for method in ("monte_carlo", "bootstrap"):
        a, b = getattr(f.uncertainty, method), getattr(quiet.uncertainty, method)
        assert (a.sd_da_nh_hz, a.sd_r, a.sd_q) == (b.sd_da_nh_hz, b.sd_r, b.sd_q)
        assert a.cone_deg.tobytes() == b.cone_deg.tobytes()
