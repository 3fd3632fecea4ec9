"""The Debian package, built and installed as a person installs it: CPack
makes korvalin_<version>_amd64.deb from the build, lintian judges it, and
it is unpacked into a scratch root, where the installed programs run and
every file is where the files that name it say (installed_layout.py).

    package_test.py   (KORVALIN_CPACK, KORVALIN_BUILD_DIR in the environment)
"""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from installed_layout import REPO, LayoutChecks, assert_gzip_n, run

CPACK = os.environ.get("KORVALIN_CPACK", "cpack")
BUILD = os.environ["KORVALIN_BUILD_DIR"]
VERSION = "2.0.0-1"
FILE_NAME = f"korvalin_{VERSION}_amd64.deb"


def control_fields(deb):
    """{field: value} of the package's control file."""
    text = run(["dpkg-deb", "--field", deb], check=True).stdout
    return dict(re.findall(r"^(\S+): (.*)$", text, re.M))


class PackageTest(LayoutChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="korvalin-package-")
        subprocess.run([CPACK, "-G", "DEB", "-B", cls.out, "--config",
                        os.path.join(BUILD, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        cls.deb = os.path.join(cls.out, FILE_NAME)
        cls.root = os.path.join(cls.out, "root")
        cls.prefix = "/usr"
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out)

    def test_control_fields(self):
        fields = control_fields(self.deb)
        self.assertEqual(fields["Package"], "korvalin")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        # Computed by dpkg-shlibdeps from the libraries the programs link.
        depends = {item.split()[0] for item in fields["Depends"].split(", ")}
        self.assertLessEqual({"libc6", "libstdc++6", "libqt6widgets6", "libcurl4"}, depends)

    def test_every_file_below_etc_is_a_conffile(self):
        staged = sorted("/" + os.path.relpath(os.path.join(folder, name), self.root)
                        for folder, _, names in os.walk(os.path.join(self.root, "etc"))
                        for name in names)
        control = os.path.join(self.out, "control")
        subprocess.run(["dpkg-deb", "--control", self.deb, control], check=True)
        conffiles = os.path.join(control, "conffiles")
        names = []
        if os.path.exists(conffiles):
            with open(conffiles, encoding="utf-8") as f:
                names = sorted(f.read().split())
        self.assertEqual(names, staged)

    def test_changelog_and_copyright(self):
        doc = os.path.join(self.root, "usr", "share", "doc", "korvalin")
        with open(os.path.join(doc, "changelog.Debian.gz"), "rb") as f:
            packed = f.read()
        assert_gzip_n(self, packed)
        with open(os.path.join(REPO, "package", "changelog"), "rb") as f:
            self.assertEqual(gzip.decompress(packed), f.read())
        first = gzip.decompress(packed).decode().split("\n")[0]
        self.assertTrue(first.startswith(f"korvalin ({VERSION}) "), first)
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            self.assertIn("Copyright:", f.read())

    def test_lintian_finds_no_error_and_no_warning(self):
        judged = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                      self.deb], timeout=300)
        tags = [line for line in judged.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [])
        self.assertEqual(judged.returncode, 0, judged.stdout + judged.stderr)

    def test_programs_link_only_libraries_the_system_has(self):
        for name, path in sorted(self.programs().items()):
            with self.subTest(program=name):
                linked = run(["ldd", path])
                self.assertEqual(linked.returncode, 0, linked.stderr)
                self.assertNotIn("not found", linked.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
