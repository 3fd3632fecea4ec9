"""`cmake --install` of the build, as a person or a package build does it:
into a scratch DESTDIR with the prefix /usr (every file where the files
that name it say: installed_layout.py), and into a scratch prefix of its
own, as `cmake --install build --prefix ~/.local` does.

    install_test.py   (KORVALIN_CMAKE, KORVALIN_BUILD_DIR in the environment)
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from installed_layout import LayoutChecks, read_desktop_entry, run

CMAKE = os.environ.get("KORVALIN_CMAKE", "cmake")
BUILD = os.environ["KORVALIN_BUILD_DIR"]


def install(home, env_changes, *args):
    # A scratch HOME, so that nothing an install rule writes for a user
    # lands in the real one.
    env = dict(os.environ, HOME=home, **env_changes)
    env.pop("XDG_CONFIG_HOME", None)
    subprocess.run([CMAKE, "--install", BUILD, *args], env=env, check=True,
                   stdout=subprocess.DEVNULL)


class SystemInstallTest(LayoutChecks, unittest.TestCase):
    """DESTDIR=scratch cmake --install build --prefix /usr"""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="korvalin-destdir-")
        cls.home = tempfile.mkdtemp(prefix="korvalin-install-home-")
        cls.prefix = "/usr"
        install(cls.home, {"DESTDIR": cls.root}, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)
        shutil.rmtree(cls.home)

    def test_nothing_is_written_for_a_user(self):
        self.assertEqual(os.listdir(self.home), [])

    def test_nothing_outside_the_prefix_but_the_browsers_places(self):
        top = sorted(os.listdir(self.root))
        self.assertLessEqual(set(top), {"usr", "etc"})
        chromium_d = os.path.join(self.root, "etc", "chromium.d")
        for folder, _, files in os.walk(os.path.join(self.root, "etc")):
            for name in files:
                with self.subTest(file=os.path.join(folder, name)):
                    if folder == chromium_d:
                        self.assertEqual(name, "korvalin-extensions")
                    else:
                        self.assertIn("native-messaging-hosts", folder)


class PrefixInstallTest(unittest.TestCase):
    """cmake --install build --prefix ~/.local, with a scratch HOME"""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="korvalin-install-home-")
        cls.prefix = os.path.join(cls.home, ".local")
        install(cls.home, {}, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home)

    def test_programs_are_found_on_a_path_of_the_prefix_alone(self):
        env = dict(os.environ, PATH=os.path.join(self.prefix, "bin"))
        for name in ("korvalin", "korvalin-launch", "korvalin-chromium", "korvalin-check",
                     "korvalin-region"):
            with self.subTest(program=name):
                found = run(["/bin/sh", "-c", 'command -v "$1"', "sh", name], env=env)
                self.assertEqual(found.stdout.strip(), os.path.join(self.prefix, "bin", name))
        for name in ("korvalin-launch", "korvalin-chromium", "korvalin-check", "korvalin-region"):
            with self.subTest(help=name):
                helped = run([name, "--help"],
                             env=dict(os.environ, PATH=env["PATH"] + ":/usr/bin:/bin"))
                self.assertEqual(helped.returncode, 0, helped.stderr)
                self.assertTrue(helped.stdout.startswith("usage: " + name), helped.stdout)

    def test_man_finds_each_program_s_page_in_the_prefix(self):
        pages = os.path.join(self.prefix, "share", "man")
        for name in os.listdir(os.path.join(self.prefix, "bin")):
            with self.subTest(program=name):
                found = run(["man", "-w", name], env=dict(os.environ, MANPATH=pages))
                self.assertEqual(found.stdout.strip(),
                                 os.path.join(pages, "man1", name + ".1.gz"), found.stderr)

    def test_menu_entry_starts_this_prefix_launcher(self):
        entry = read_desktop_entry(
            os.path.join(self.prefix, "share", "applications", "korvalin.desktop"))
        self.assertEqual(entry["Exec"], os.path.join(self.prefix, "bin", "korvalin-launch"))


class HomeUninstallTest(unittest.TestCase):
    """The README's way out of a home install: remove every file of the
    build's install manifest, then Korvalin's own folders left empty."""

    README_UNINSTALL = """
xargs -d '\\n' rm -f -- < "$1/install_manifest.txt"
rmdir ~/.local/share/korvalin/extension/chromium ~/.local/share/korvalin/extension \\
      ~/.local/share/korvalin/policies/* ~/.local/share/korvalin/policies \\
      ~/.local/share/korvalin ~/.local/share/doc/korvalin ~/.local/libexec/korvalin
"""

    def test_leaves_no_file_and_no_folder_of_korvalin_in_the_home(self):
        home = tempfile.mkdtemp(prefix="korvalin-uninstall-home-")
        self.addCleanup(shutil.rmtree, home)
        # A file of the person's in a folder the install writes into too.
        mine = os.path.join(home, ".local", "share", "applications", "mine.desktop")
        os.makedirs(os.path.dirname(mine))
        open(mine, "w").close()
        install(home, {}, "--prefix", os.path.join(home, ".local"))
        done = subprocess.run(["sh", "-ec", self.README_UNINSTALL, "sh", BUILD],
                              env=dict(os.environ, HOME=home), capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        left = []
        for folder, folders, files in os.walk(home):
            left += [os.path.relpath(os.path.join(folder, name), home)
                     for name in files + [f for f in folders if "korvalin" in f.lower()]]
        self.assertEqual(left, [".local/share/applications/mine.desktop"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
