#!/usr/bin/env python3
"""Which archive tools/debian-source.sh finds in an apt configuration: the
one that serves bookworm's main, whatever else stands before it, in deb822
.sources files and one-line .list files alike. Each case is a small apt
folder of its own."""
import os
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                      "tools", "debian-source.sh")
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"

# (what the case shows, {file below the apt folder: text}, expected line or
# None when no source serves bookworm main)
CASES = [
    ("a deb822 file: the stanza of bookworm, not the security one before it", {
        "sources.list.d/debian.sources": (
            "Types: deb\nURIs: http://security.example/debian-security\n"
            "Suites: bookworm-security\nComponents: main\nSigned-By: %s\n\n"
            "Types: deb deb-src\n# a comment\nURIs: http://mirror.example/debian\n"
            "Suites: bookworm bookworm-updates\nComponents: main contrib\n"
            "Signed-By: %s\n" % (KEYRING, KEYRING)),
    }, "http://mirror.example/debian " + KEYRING),
    ("a one-line entry with options, after a commented one", {
        "sources.list": (
            "# deb http://old.example/debian bookworm main\n"
            "deb-src http://src.example/debian bookworm main\n"
            "deb [arch=amd64 signed-by=/etc/apt/keys/d.gpg] http://proxy.example:3142/debian "
            "bookworm contrib main\n"),
    }, "http://proxy.example:3142/debian /etc/apt/keys/d.gpg"),
    ("a one-line entry without options has no key file", {
        "sources.list": "deb http://mirror.example/debian/ bookworm main\n",
    }, "http://mirror.example/debian/ -"),
    ("a disabled stanza, a suite that only starts with bookworm, and no main are passed over", {
        "sources.list.d/a.sources": (
            "Types: deb\nURIs: http://off.example/debian\nSuites: bookworm\n"
            "Components: main\nEnabled: no\n\n"
            "Types: deb\nURIs: http://updates.example/debian\nSuites: bookworm-updates\n"
            "Components: main\n\n"
            "Types: deb\nURIs: http://other.example/debian\nSuites: bookworm\n"
            "Components: contrib non-free\n"),
        "sources.list.d/b.sources": (
            "Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\n"
            "Components: main\n"),
    }, "http://mirror.example/debian -"),
    ("an inline key's continuation lines are no stanza break", {
        "sources.list.d/debian.sources": (
            "Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\n"
            "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n Components: none\n"
            " -----END PGP PUBLIC KEY BLOCK-----\nComponents: main\n"),
    }, "http://mirror.example/debian -"),
    ("files count in apt's order: sources.list, then sources.list.d by name", {
        "sources.list": "deb http://first.example/debian bookworm main\n",
        "sources.list.d/a.list": "deb http://second.example/debian bookworm main\n",
    }, "http://first.example/debian -"),
    ("a .list file before a .sources file by name", {
        "sources.list.d/a-proxy.list": "deb http://proxy.example/debian bookworm main\n",
        "sources.list.d/debian.sources": (
            "Types: deb\nURIs: http://mirror.example/debian\nSuites: bookworm\n"
            "Components: main\n"),
        "sources.list.d/z.list.disabled": "deb http://off.example/debian bookworm main\n",
    }, "http://proxy.example/debian -"),
    ("no source of bookworm main", {
        "sources.list.d/node.sources": (
            "Types: deb\nURIs: https://node.example/node_20.x\nSuites: nodistro\n"
            "Components: main\n"),
    }, None),
]


class DebianSource(unittest.TestCase):
    def test_cases(self):
        for title, files, expected in CASES:
            with self.subTest(title):
                folder = tempfile.mkdtemp(prefix="debian_source_test.")
                self.addCleanup(shutil.rmtree, folder)
                os.makedirs(os.path.join(folder, "sources.list.d"))
                for name, text in files.items():
                    with open(os.path.join(folder, name), "w") as out:
                        out.write(text)
                result = subprocess.run(["sh", SCRIPT, "bookworm", folder],
                                        capture_output=True, text=True, check=False)
                if expected is None:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "")
                    self.assertIn("serves bookworm main", result.stderr)
                else:
                    self.assertEqual((result.returncode, result.stdout), (0, expected + "\n"),
                                     result.stderr)


if __name__ == "__main__":
    unittest.main()
