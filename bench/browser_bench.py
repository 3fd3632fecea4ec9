"""What the benches with real browsers share: the command line (--build,
--browser and each bench's own), the re-run in the tests' private network
namespace, and the nearest-rank percentile of their figures.

    options = parse_options(__doc__, lambda parser: parser.add_argument(...))
    for family in start(options, __file__):
        ...
"""

import argparse
import math
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
_REPO = os.path.dirname(_HERE)
sys.path.insert(0, os.path.join(_REPO, "tests", "e2e"))

SERVICES = {"firefox": "Korvalin.Firefox", "chromium": "Korvalin.Chromium"}


def parse_options(doc, add_own):
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(_REPO, "build"))
    parser.add_argument("--browser", choices=[*SERVICES, "both"], default="both")
    add_own(parser)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    return options


def start(options, script):
    """Names the build's programs for the e2e helpers, re-runs `script` in a
    private network namespace unless it runs in one, and gives the browser
    families to measure."""
    os.environ.setdefault("KORVALIN_BIN", os.path.join(options.build, "src", "korvalin"))
    os.environ.setdefault("KORVALIN_BUILD_DIR", options.build)
    # Imported once the environment names the programs, which it reads.
    from extension_case import rerun_in_private_network
    rerun_in_private_network(script)
    return list(SERVICES) if options.browser == "both" else [options.browser]


def nearest_rank(values, fraction):
    """The smallest value that at least `fraction` of the values do not exceed."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(len(ordered) * fraction) - 1)]
