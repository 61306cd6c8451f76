#!/usr/bin/env python3
"""How tests/wine_prefix.py makes, proves and reuses a prefix, and how a
prefix that cannot work ends the run: against a stand-in Wine (shell
scripts for the loaders and the wineserver), so it runs in a moment on any
machine.

The stand-in loader makes the prefix folder for wineboot and, for the
proof, prints what cmd.exe would; FAKE_WINE_32 says how its 32-bit side
behaves: "ok", or "no-kernel32" for a prefix whose 32-bit system folder
lacks kernel32.dll (Wine's own message, the fault of a set-up cut short).
The stand-in wineserver's -w waits while the file "hang" beside the
prefix exists (a set-up process that never ends); being told to end (-k15)
removes it.
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_prefix  # noqa: E402

LOADER = r'''#!/bin/sh
echo "$(basename "$0") $*" >>"$WINEPREFIX.calls"
case "$1" in
wineboot.exe) mkdir -p "$WINEPREFIX/drive_c/windows/system32"; exit 0 ;;
esac
if [ "$(basename "$0")" = wine ] && [ "$FAKE_WINE_32" = no-kernel32 ]; then
    echo "wine: could not load kernel32.dll, status c0000135"
    exit 53
fi
echo "$4"
'''
SERVER = r'''#!/bin/sh
case "$1" in
-w) while [ -e "$WINEPREFIX.hang" ]; do sleep 0.2; done ;;
-k*) rm -f "$WINEPREFIX.hang" ;;
esac
exit 0
'''


class StandInWine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="wineprefix_test.")
        self.addCleanup(shutil.rmtree, self.folder)
        for name, text in (("wine64", LOADER), ("wine", LOADER), ("wineserver", SERVER)):
            path = os.path.join(self.folder, name)
            with open(path, "w") as script:
                script.write(text)
            os.chmod(path, 0o755)
        saved = {name: getattr(wine_prefix, name)
                 for name in ("LOADER_64", "LOADER_32", "WINESERVER", "SETUP_SECONDS")}
        self.addCleanup(lambda: [setattr(wine_prefix, k, v) for k, v in saved.items()])
        wine_prefix.LOADER_64 = os.path.join(self.folder, "wine64")
        wine_prefix.LOADER_32 = os.path.join(self.folder, "wine")
        wine_prefix.WINESERVER = os.path.join(self.folder, "wineserver")
        self.prefix = os.path.join(self.folder, "wineprefix")

    def env(self, wine_32="ok"):
        env = wine_prefix.environment(dict(os.environ), self.prefix)
        env["FAKE_WINE_32"] = wine_32
        return env

    def calls(self):
        try:
            with open(self.prefix + ".calls") as calls:
                return calls.read().splitlines()
        except OSError:
            return []

    def test_made_proven_then_reused(self):
        cases = [  # need_32, kinds proven after the first and a second run
            (False, {"64"}),
            (True, {"64", "32"}),
        ]
        for need_32, kinds in cases:
            with self.subTest(need_32=need_32):
                shutil.rmtree(self.prefix, ignore_errors=True)
                os.remove(self.prefix + ".calls") if os.path.exists(self.prefix + ".calls") else None
                wine_prefix.ensure(self.prefix, self.env(), need_32)
                self.assertEqual(wine_prefix.proven(self.prefix), kinds)
                made = len(self.calls())
                wine_prefix.ensure(self.prefix, self.env(), need_32)
                self.assertEqual(len(self.calls()), made, "a proven prefix is used as it is")
                self.assertEqual(sum("wineboot" in call for call in self.calls()), 1)

    def test_a_prefix_proven_for_64_bit_is_proven_for_32_bit_when_needed(self):
        wine_prefix.ensure(self.prefix, self.env(), need_32=False)
        wine_prefix.ensure(self.prefix, self.env(), need_32=True)
        self.assertEqual(wine_prefix.proven(self.prefix), {"64", "32"})
        self.assertEqual(sum("wineboot" in call for call in self.calls()), 1)

    def test_an_unfinished_prefix_is_made_again(self):
        os.makedirs(os.path.join(self.prefix, "drive_c"))
        left = os.path.join(self.prefix, "left-over")
        open(left, "w").close()
        wine_prefix.ensure(self.prefix, self.env(), need_32=False)
        self.assertFalse(os.path.exists(left))
        self.assertEqual(wine_prefix.proven(self.prefix), {"64"})

    def test_a_prefix_that_runs_no_32_bit_program_fails_with_one_line(self):
        with self.assertRaises(wine_prefix.PrefixFailed) as raised:
            wine_prefix.ensure(self.prefix, self.env("no-kernel32"), need_32=True)
        line = str(raised.exception)
        self.assertNotIn("\n", line)
        for part in ("Wine prefix %s failed after " % self.prefix,
                     "32-bit program", "could not load kernel32.dll, status c0000135",
                     "log: %s" % wine_prefix.setup_log(self.prefix)):
            self.assertIn(part, line)
        with open(wine_prefix.setup_log(self.prefix)) as log:
            self.assertIn("status c0000135", log.read())
        # Not taken for made: the next run makes it again.
        self.assertEqual(wine_prefix.proven(self.prefix), set())

    def test_a_set_up_that_does_not_end_fails_at_its_bound(self):
        # The stand-in never ends by itself, so any bound is reached.
        wine_prefix.SETUP_SECONDS = 2
        open(self.prefix + ".hang", "w").close()
        with self.assertRaises(wine_prefix.PrefixFailed) as raised:
            wine_prefix.ensure(self.prefix, self.env(), need_32=True)
        self.assertIn("set-up processes did not end", str(raised.exception))
        self.assertEqual(wine_prefix.proven(self.prefix), set())


if __name__ == "__main__":
    unittest.main()
