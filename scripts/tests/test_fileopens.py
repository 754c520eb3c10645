#!/usr/bin/python3
"""The check of file opens over small sources: each way of opening a file by its name outside
platform/fs is found however it is written, and what only looks like one passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fileopens  # noqa: E402

PROBE = "main/core/probe/probe.cpp"

# (what, {file: text}, the call a finding names, or None when nothing is wrong)
CASES = [
    ("fopen", {PROBE: 'void f() { FILE* f = fopen("x", "ab"); }'}, "fopen"),
    ("std::fopen across lines and a comment",
     {PROBE: 'void f() { auto* f = std ::\n /* the C one */ fopen(p.c_str(),\n "rb"); }'}, "fopen"),
    ("open(2) from the global scope", {PROBE: 'int f() { return ::open(p, O_RDONLY); }'}, "::open"),
    ("open(2) unqualified", {PROBE: 'int f() { return open(p, O_WRONLY | O_APPEND, 0644); }'}, "open"),
    ("open(2) unqualified, its flags in a variable", {PROBE: 'int f(int fl) { return open(p, fl); }'}, "open"),
    ("open(2) beside an open() of the file's own, told by its flags",
     {PROBE: 'void Dialog::open() {}\nint f() { return open(p, O_RDONLY); }'}, "open"),
    ("openat and creat", {PROBE: 'int f() { return openat(dir, "x", 0); }'}, "openat"),
    ("creat", {PROBE: 'int f() { return creat("x", 0600); }'}, "creat"),
    ("the system call by its number", {PROBE: 'long f() { return syscall(SYS_openat, AT_FDCWD, p, 0); }'},
     "SYS_openat"),
    ("a macro that wraps the call",
     {PROBE: '#define OPEN_LOG(p) \\\n    ::open((p), O_APPEND)\nint f() { return OPEN_LOG("x"); }'}, "::open"),
    ("a macro that names the function", {PROBE: '#define OPENER open\nint f() { return OPENER(p, 0); }'},
     "open"),
    ("a pointer to open(2)", {PROBE: 'int (*opener)(const char*, int, ...) = &::open;'}, "::open"),
    ("an input stream", {PROBE: 'void f() { std::ifstream in(path); }'}, "ifstream"),
    ("an output stream by a using-declaration", {PROBE: 'using std::ofstream;\nvoid f() { ofstream o; }'},
     "ofstream"),
    ("the streams' header", {PROBE: '#include <fstream>\n'}, "fstream"),
    ("a stream buffer", {PROBE: 'void f() { std::filebuf b; b.open("x", std::ios::in); }'}, "filebuf"),
    ("a QFile and its open()", {PROBE: 'void f() { QFile f(name);\n  f.open(QIODevice::ReadOnly); }'}, "QFile"),
    ("a QFile opened through a QIODevice pointer",
     {PROBE: 'void f() { QIODevice* d = new QFile(name); d->open(QIODevice::WriteOnly); }'}, "QFile"),
    ("QSaveFile", {PROBE: 'void f() { QSaveFile f(name); }'}, "QSaveFile"),
    ("QTemporaryFile", {PROBE: 'void f() { QTemporaryFile f; }'}, "QTemporaryFile"),
    ("SQLite's open", {PROBE: 'void f() { sqlite3_open_v2(p, &db, 6, nullptr); }'}, "sqlite3_open_v2"),
    ("SQLite's open in a header", {"main/core/probe/probe.h": 'inline int f() { return sqlite3_open(p, &db); }'},
     "sqlite3_open"),
    # What is not opening a file passes.
    ("the names in comments and text",
     {PROBE: '// fopen("x") and ::open(p, O_RDONLY) are not used here\n'
             'const char* help = "QFile f; std::ifstream in; open(p, O_RDONLY)";\n'
             'const char* raw = R"x(fopen("a"))x";\n/* QSaveFile */'}, None),
    ("members named open", {PROBE: 'void f() { dialog->open(); outbox_.open(cb); model_->open(folder, table); }'},
     None),
    ("a class's own open", {PROBE: 'Year Calendar::open(int y) { return {}; }\nYear g() { return Calendar::open(1); }'},
     None),
    ("a member calling its own open",
     {"main/core/probe/probe.h": 'class W { void open(const std::string& sql, int p, bool last); };',
      PROBE: '#include "main/core/probe/probe.h"\nvoid W::refresh() { open(sql, p, true); }'}, None),
    ("an open() of one argument or none", {PROBE: 'void Box::go() { open(); open({}); }'}, None),
    ("a variable named open", {PROBE: 'void f() { bool open = false; if (open) g(open, 1); }'}, None),
    ("other names that hold the letters", {PROBE: 'void f() { QFileInfo i; fdopen(fd, "r"); reopen(a, b); }'},
     None),
    ("the opener itself", {"platform/fs/fileopener.cpp": 'int f() { return ::open(p, O_RDONLY); }'}, None),
    ("a test", {"main/tests/test_probe.cpp": 'void f() { std::ofstream o("x"); }'}, None),
]


class FileOpens(unittest.TestCase):
    def test_cases(self):
        for what, files, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                for rel, text in files.items():
                    os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                    with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                        f.write(text)
                found = fileopens.check(root)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(found, "nothing found")
                    self.assertIn(expected, [w for _, _, w in found], found)

    def test_line_of_a_finding(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "calc"))
            with open(os.path.join(root, "calc", "log.cpp"), "w", encoding="utf-8") as f:
                f.write('/* a\n   comment */\n#include "x.h"\nvoid f() {\n  FILE* f = std::fopen(p, "ab");\n}\n')
            self.assertEqual(fileopens.check(root), [("calc/log.cpp", 5, "fopen")])


if __name__ == "__main__":
    unittest.main()
