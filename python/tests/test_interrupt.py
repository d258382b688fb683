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


def signalled_fit(s, c, settings, errors):
    """kavo.fit while a thread sends SIGINT every 10 ms from 30 ms into the
    call until it returns; the fit and the time it returned."""
    done = threading.Event()

    def send():
        if not done.wait(0.03):
            while True:
                os.kill(os.getpid(), signal.SIGINT)
                if done.wait(0.01):
                    break

    sender = threading.Thread(target=send)
    sender.start()
    try:
        f = kavo.fit(s, c, settings, errors=errors, seed=5)
        returned = time.monotonic()
    finally:
        done.set()
        sender.join()
    return f, returned


def test_a_handler_that_does_not_raise_lets_the_call_finish(inputs):
    s, c = inputs
    coarse = kavo.Settings(digit_beta=3, digit_alpha=6, digit_gamma=6)
    seen = []
    previous = signal.signal(signal.SIGINT, lambda *_: seen.append(time.monotonic()))
    try:
        # A machine that ends the fit before the first signal gets a longer one.
        for errors in (20000, 200000):
            seen.clear()
            f, returned = signalled_fit(s, c, coarse, errors)
            inside = [t for t in seen if t < returned]
            if inside:
                break
    finally:
        signal.signal(signal.SIGINT, previous)
    # The handler ran inside the call, which went on to its end.
    assert inside
    quiet = kavo.fit(s, c, coarse, errors=errors, seed=5)
    # The same spread as without the signal.
    for method in ("monte_carlo", "bootstrap"):
        a, b = getattr(f.uncertainty, method), getattr(quiet.uncertainty, method)
        assert (a.sd_da_nh_hz, a.sd_r, a.sd_q) == (b.sd_da_nh_hz, b.sd_r, b.sd_q)
        assert a.cone_deg.tobytes() == b.cone_deg.tobytes()
