"""The demo as a newcomer runs it on a machine without a display: it ends
by itself, with a screenshot of each verdict in its colour."""

import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GREEN = bytes((0, 128, 0))
RED = bytes((255, 0, 0))


def pixels(path):
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return [rgb[i:i + 3] for i in range(0, len(rgb), 3)]


class DemoTest(unittest.TestCase):
    def test_runs_headless_and_shows_both_verdicts(self):
        with tempfile.TemporaryDirectory() as here:
            shots = os.path.join(here, "build", "demo")
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env["KORVALIN_DEMO_SHOTS"] = shots
            run = subprocess.run([sys.executable, os.path.join(REPO, "scripts", "demo.py")],
                                 env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, timeout=120, cwd=here)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("'10.1.2.3' / 'ВНУТРЕННИЙ' in green", run.stdout)
            self.assertIn("'203.0.113.7' / 'ВНЕШНИЙ' in red", run.stdout)
            # The paths as the README shows them: from where the demo runs.
            for name in ("inside", "outside"):
                self.assertIn(f"  screenshot: build/demo/korvalin-{name}.png\n", run.stdout)
            inside = pixels(os.path.join(shots, "korvalin-inside.png"))
            outside = pixels(os.path.join(shots, "korvalin-outside.png"))
            self.assertGreater(inside.count(GREEN), 20)
            self.assertEqual(inside.count(RED), 0)
            self.assertGreater(outside.count(RED), 20)
            self.assertEqual(outside.count(GREEN), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
