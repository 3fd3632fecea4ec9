"""Bounded polling: wait for a condition instead of sleeping blindly."""

import time


class WaitTimeout(AssertionError):
    """A condition did not come true in time."""


def wait_until(condition, timeout=10.0, interval=0.05, what="condition"):
    """Polls `condition` until it returns a truthy value and gives that value.

    Raises WaitTimeout after `timeout` seconds; the message names `what` and
    the last exception the condition raised, if any.
    """
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last_error = None
        except Exception as error:  # a condition may fail while things start up
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(interval)
