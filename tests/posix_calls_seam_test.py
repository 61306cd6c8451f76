#!/usr/bin/env python3
"""The posix backend reaches the file system only through its calls wing
(platform/posix/calls): a fuzz build links a file system in memory in place
of calls/calls.cpp, and a call that goes past the wing would touch the real
disk there, unseen. This test reads every other file of platform/posix and
fails on each call of the file system it finds, named with its file and
line; comments, text in quotes and the wing's own calls_* names are not
calls. A few calls stay native on purpose and are allowed where they stand
(ALLOWED).

The finder is first run on a table of small pieces of code, so that a
finder that has stopped seeing calls cannot pass the tree as clean.
"""
import os
import re
import unittest

POSIX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "posix")

# The one file that may call the file system itself.
CALLS_FILE = "calls/calls.cpp"

FILE_SYSTEM_CALLS = (
    "open openat close read write pread pwrite lseek ftruncate truncate fsync fdatasync "
    "fchmod chmod fchmodat fcntl flock fstat fstatat stat lstat statx faccessat access "
    "realpath readlink readlinkat mkdir mkdirat unlink unlinkat rmdir rename renameat renameat2 "
    "link linkat symlink symlinkat opendir fdopendir readdir closedir scandir dirfd getdents64 "
    "getcwd chdir fchdir fopen mkstemp umask"
).split()

# A call's name where a call begins: not part of a longer name (calls_close,
# store_read_fd) and not a member (file.close(), file->read()); a call
# through the global scope (::close) is still one.
CALL = re.compile(r"(?<![\w.])(?<!->)\b(" + "|".join(FILE_SYSTEM_CALLS) + r")\s*\(")

# A file of this process opened again through /proc: the file system in
# memory has no /proc (calls_reopen and calls_link_open_file do it instead).
PROC_SELF = re.compile(r"/proc/self/")

# Calls that stay native, each with a text its line holds: the program's
# own location, and a message to the standard error.
ALLOWED = [
    ("files.cpp", "readlink", '"/proc/self/exe"'),
    ("files.cpp", "/proc/self/", '"/proc/self/exe"'),
    ("store/sync.cpp", "write", "STDERR_FILENO"),
]

COMMENT_OR_TEXT = re.compile(
    r"""//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'""", re.DOTALL)


def blank(text, keep_quoted):
    """text with each comment (and, unless keep_quoted, each text in quotes)
    replaced by spaces; newlines stay, so lines keep their numbers."""

    def spaces(match):
        piece = match.group(0)
        if keep_quoted and piece[0] in "\"'":
            return piece
        return re.sub(r"[^\n]", " ", piece)

    return COMMENT_OR_TEXT.sub(spaces, text)


def allowed(path, name, line):
    return any(path == a_path and name == a_name and marker in line
               for a_path, a_name, marker in ALLOWED)


def findings(path, text):
    """(line number, call) for each call of the file system in text, the
    file at path (relative to platform/posix)."""
    found = []
    code = blank(text, keep_quoted=False).split("\n")
    quoted = blank(text, keep_quoted=True).split("\n")
    for number, (line, with_quotes) in enumerate(zip(code, quoted), 1):
        for match in CALL.finditer(line):
            if not allowed(path, match.group(1), with_quotes):
                found.append((number, match.group(1)))
        for match in PROC_SELF.finditer(with_quotes):
            if not allowed(path, "/proc/self/", with_quotes):
                found.append((number, "/proc/self/"))
    return found


class FinderCases(unittest.TestCase):
    # (file, code, what is found in it)
    CASES = [
        ("ini.cpp", "int fd = open(native, O_RDONLY);", [(1, "open")]),
        ("ini.cpp", "    n = ::read(fd, buffer, size);", [(1, "read")]),
        ("ini.cpp", "if (stat (path, &info) == 0)", [(1, "stat")]),
        ("ini.cpp", "a();\nDIR* d = opendir(p);\nwhile (readdir(d)) {}", [(2, "opendir"), (3, "readdir")]),
        ("keys/tree.cpp", "flock(fd, LOCK_UN); close(fd);", [(1, "flock"), (1, "close")]),
        ("text_file.cpp", "fcntl(fd, F_SETFL, 0);", [(1, "fcntl")]),
        ("store/sync.cpp", 'snprintf(self, sizeof self, "/proc/self/fd/%d", fd);', [(1, "/proc/self/")]),
        # Not calls of the file system.
        ("ini.cpp", "calls_close(fd); calls_fstatat(AT_FDCWD, p, &st, 0);", []),
        ("ini.cpp", "store_read_fd(fd, &data); store_write_all(fd, data);", []),
        ("ini.cpp", "struct stat info; file->close(); stream.write(b, n);", []),
        ("ini.cpp", "// close(fd) once it is read\n/* unlinkat(dir_fd,\n name, 0) */", []),
        ("ini.cpp", 'const char* text = "rename(a, b)"; char c = \'(\';', []),
        ("ini.cpp", "static bool reopened(int fd); int reader(int x);", []),
        # What stays native where it stands, and only there.
        ("files.cpp", 'n = readlink("/proc/self/exe", native, size);', []),
        ("names/listings.cpp", 'n = readlink("/proc/self/exe", native, size);',
         [(1, "readlink"), (1, "/proc/self/")]),
        ("files.cpp", "n = readlink(path, native, size);", [(1, "readlink")]),
        ("store/sync.cpp", "write(STDERR_FILENO, line, length);", []),
        ("store/sync.cpp", "write(fd, line, length);", [(1, "write")]),
        ("keys/tree.cpp", "write(STDERR_FILENO, line, length);", [(1, "write")]),
    ]

    def test_cases(self):
        for path, code, expected in self.CASES:
            with self.subTest(path=path, code=code):
                self.assertEqual(findings(path, code), expected)


class Tree(unittest.TestCase):
    def test_only_the_calls_wing_calls_the_file_system(self):
        sources = []
        for folder, _, names in os.walk(POSIX):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    path = os.path.relpath(os.path.join(folder, name), POSIX)
                    sources.append(path.replace(os.sep, "/"))
        self.assertIn(CALLS_FILE, sources)
        self.assertGreater(len(sources), 20)
        problems = []
        for path in sorted(sources):
            if path == CALLS_FILE:
                continue
            with open(os.path.join(POSIX, path), encoding="utf-8") as f:
                text = f.read()
            problems += [f"platform/posix/{path}:{line}: {name}" for line, name in findings(path, text)]
        self.assertEqual(problems, [], "calls of the file system past the calls wing")


if __name__ == "__main__":
    unittest.main()
