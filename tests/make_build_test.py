"""The tree configured and built with Unix Makefiles, CMake's default
generator, which most people get. Make, unlike Ninja, makes no folder for a
build step's output, so a step that writes into a folder it did not make
fails with Make alone. Every target of the tree that is made of build steps
of ours (a custom target: the icons, the manual pages, the package's
changelog, the extension, and whatever is added later) is built here, in a
scratch build folder; the compiled programs are Ninja's and Make's alike.

    make_build_test.py CMAKE SOURCE_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE, SOURCE = sys.argv[1], sys.argv[2]


def custom_targets(build):
    """The names of the custom targets, from CMake's file API reply."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = max(name for name in os.listdir(reply) if name.startswith("index-"))
    with open(os.path.join(reply, index), encoding="utf-8") as f:
        codemodel = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, codemodel), encoding="utf-8") as f:
        targets = json.load(f)["configurations"][0]["targets"]
    names = []
    for target in targets:
        with open(os.path.join(reply, target["jsonFile"]), encoding="utf-8") as f:
            if json.load(f)["type"] == "UTILITY":
                names.append(target["name"])
    return names


class MakeBuild(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp(prefix="korvalin-make-build-")
        self.addCleanup(shutil.rmtree, self.build)

    def run_cmake(self, *args):
        done = subprocess.run([CMAKE, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=500)
        self.assertEqual(done.returncode, 0, done.stdout[-4000:])

    def test_every_custom_target_builds_with_make(self):
        query = os.path.join(self.build, ".cmake", "api", "v1", "query")
        os.makedirs(query)
        open(os.path.join(query, "codemodel-v2"), "w").close()
        self.run_cmake("-S", SOURCE, "-B", self.build, "-G", "Unix Makefiles")
        targets = custom_targets(self.build)
        # The steps whose outputs a person's install takes: if these are not
        # found, the reply is not what this test reads.
        self.assertLessEqual({"korvalin-man-pages", "korvalin-package-changelog",
                              "korvalin-icons", "korvalin-extension"}, set(targets))
        self.run_cmake("--build", self.build, "--target", *targets)
        self.assertTrue(os.path.isfile(
            os.path.join(self.build, "package", "changelog.Debian.gz")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
