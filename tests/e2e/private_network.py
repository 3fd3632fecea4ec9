"""The private network namespace of tests/private_net/run.sh, for tests that
serve pages on port 80 of loopback and must not reach anything else."""

import os
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(os.path.dirname(HERE), "private_net", "run.sh")


def in_private_network():
    """True inside a namespace with loopback alone."""
    return [name for _, name in socket.if_nameindex()] == ["lo"]


def rerun_in_private_network(script):
    """Runs `script` again, with our arguments, through run.sh, unless it
    already runs in a private network."""
    if not in_private_network():
        os.execv(RUN, [RUN, sys.executable, os.path.abspath(script), *sys.argv[1:]])
