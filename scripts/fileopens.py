#!/usr/bin/python3
"""Every file the programs open by its name is opened through the one opener of platform/fs
(platform/fs/fileopener.h): a regular file only, a link at a name the program writes never
followed, a pipe or a device never waited for. This reads every C++ source of the programs and
libraries and fails on any other way of opening a file by its name.

The ways are a closed set, so the check is whole:
- the C library and system calls: fopen, freopen, open, openat, creat and their 64-bit and
  fortified forms, and the system call numbers behind them;
- the standard streams on files: ifstream, ofstream, fstream, filebuf and their wide and basic_
  forms;
- Qt's files: QFile, QSaveFile, QTemporaryFile (naming the type is enough: a QFile's open() is
  reached through a variable, a pointer or a QIODevice that was a QFile where it was made);
- SQLite's open calls: sqlite3_open, sqlite3_open16, sqlite3_open_v2.

It reads tokens, not text: comments, string and character literals (raw ones too) and line
continuations are taken out first, so spacing, a comment between "std ::" and "open", a macro
that wraps a call or names the function, and a "::" or "std::" in front change nothing. Any
use of one of these names counts, a call, a pointer to it or a using-declaration alike.

"open" itself is also the name of many member functions (a dialog's open(), a store's open()):
- x.open(...) and x->open(...) are members; the file types above are caught where they are named;
- Type::open is a member of Type; "::open" and "std::open" are the system's;
- an unqualified open(...) with two or more arguments is the system's, unless the file or its
  header (the same name beside it) declares something named open of its own (a function, a
  member, a variable); even then a call that passes one of open(2)'s O_ flags is the system's.
  open() with no or one argument cannot be open(2);
- a bare "open" that is not called (a pointer to it, a macro's body) counts unless the file or
  its header declares something named open.

Not read: tests, benchmarks, fuzz targets and the test support library (they lay pipes, links and
broken files on purpose), the tools that are no program of the system (web/tools: screenshots),
platform/fs itself (the opener), and build folders.

Usage: fileopens.py [source root]
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SKIPPED = re.compile(r"(^|/)(tests|bench|fuzz|testsupport|build[^/]*|\.git)/|^platform/fs/|^web/tools/")
SOURCE = re.compile(r"\.(cpp|cc|cxx|c|h|hh|hpp|hxx|inl|ipp)$")

FILE_TYPES = {
    "QFile", "QSaveFile", "QTemporaryFile",
    "ifstream", "ofstream", "fstream", "wifstream", "wofstream", "wfstream",
    "basic_ifstream", "basic_ofstream", "basic_fstream", "filebuf", "wfilebuf", "basic_filebuf",
}
CALLS = {
    "fopen", "fopen64", "freopen", "freopen64",
    "open64", "openat", "openat64", "openat2", "creat", "creat64",
    "__open", "__open64", "__open_2", "__open64_2", "__openat_2", "__openat64_2", "__open_alias",
    "SYS_open", "SYS_openat", "SYS_openat2", "SYS_creat", "__NR_open", "__NR_openat", "__NR_openat2", "__NR_creat",
    "sqlite3_open", "sqlite3_open16", "sqlite3_open_v2",
}
# Words after which "open(" is a call, not the declaration of a function named open.
CALL_WORDS = {"return", "co_return", "co_await", "co_yield", "throw", "case", "else", "do", "new", "delete",
              "sizeof", "not", "and", "or", "xor", "bitand", "bitor", "compl", "decltype", "noexcept"}
OPEN_FLAG = re.compile(r"^O_[A-Z0-9_]+$")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*$")


LEXEMES = re.compile(r"""
    (?P<number>\b\d[\w.]*(?:'[\w.]+)*)                      # digit separators are no quotes
  | (?P<line>//[^\n]*)
  | (?P<block>/\*.*?(?:\*/|\Z))
  | (?P<raw>(?<![\w])(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\(.*?(?:\)(?P=delim)"|\Z))
  | (?P<string>(?<![\w])(?:u8|[uUL])?"(?:\\.|[^"\\\n])*"?)
  | (?P<char>(?<![\w])(?:u8|[uUL])?'(?:\\.|[^'\\\n])*'?)
""", re.S | re.X)


def strip(text):
    """The text without comments, literals and line continuations; newlines kept for line numbers."""
    text = text.replace("\\\r\n", "").replace("\\\n", "")

    def blank(m):
        if m.lastgroup == "number":
            return m.group(0)
        return " " + "\n" * m.group(0).count("\n")

    return LEXEMES.sub(blank, text)


TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|->|\S")


def tokens(text):
    """(token, line, in a preprocessor directive) of the stripped text."""
    result = []
    for number, line in enumerate(strip(text).split("\n"), 1):
        directive = line.lstrip().startswith("#")
        result.extend((m.group(0), number, directive) for m in TOKEN.finditer(line))
    return result


def arguments(toks, k):
    """The arguments of the call whose "(" is at k: a list of token lists."""
    depth, args, current = 0, [], []
    for j in range(k, len(toks)):
        t = toks[j][0]
        if t in "([{":
            depth += 1
            if depth == 1:
                continue
        elif t in ")]}":
            depth -= 1
            if depth == 0:
                if current or args:
                    args.append(current)
                return args
        elif t == "," and depth == 1:
            args.append(current)
            current = []
            continue
        current.append(t)
    return args


def names_class(qualifier):
    """Whether the token in front of "::" names a class (Type::open), not the global scope."""
    return bool(IDENTIFIER.match(qualifier)) and qualifier != "std" and qualifier not in CALL_WORDS


def declares_open(toks):
    """Whether the tokens declare something named open of their own: a function, a member defined
    here (Type::open), a variable or a parameter."""
    for k, (t, _, directive) in enumerate(toks):
        if t != "open" or k == 0 or directive:
            continue
        prev = toks[k - 1][0]
        before = toks[k - 2][0] if k >= 2 else ""
        if prev == "::" and names_class(before):
            return True  # Type::open
        if IDENTIFIER.match(prev) and prev not in CALL_WORDS:
            return True  # "void open(", "bool open =", "int open)"
        if prev in ("*", "&", "&&", ">") and (IDENTIFIER.match(before) or before == ">"):
            return True  # "Foo* open(", "auto* open =", "std::vector<int> open("
    return False


def findings(path, toks, own_open):
    """(line, what) of each way of opening a file the tokens hold."""
    found = []
    for k, (t, line, _) in enumerate(toks):
        prev = toks[k - 1][0] if k else ""
        member = prev in (".", "->")
        qualifier = toks[k - 2][0] if prev == "::" and k >= 2 else None
        of_class = qualifier is not None and names_class(qualifier)
        if t in FILE_TYPES:
            found.append((line, t))
        elif t in CALLS and not member and not of_class:
            found.append((line, t))
        elif t == "open" and not member and not of_class:
            called = k + 1 < len(toks) and toks[k + 1][0] == "("
            if prev == "::":
                found.append((line, "::open"))
                continue
            if not called:
                if not own_open:
                    found.append((line, "open"))
                continue
            args = arguments(toks, k + 1)
            flags = any(OPEN_FLAG.match(a) for arg in args for a in arg)
            if flags or (len(args) >= 2 and not own_open):
                found.append((line, "open"))
    return found


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root).replace(os.sep, "/")
        rel_folder = "" if rel_folder == "." else rel_folder + "/"
        dirs[:] = sorted(d for d in dirs if not SKIPPED.search(rel_folder + d + "/"))
        for name in sorted(files):
            rel = rel_folder + name
            if SOURCE.search(name) and not SKIPPED.search(rel):
                yield rel


def check(root):
    """The findings of every source under root: (path, line, what)."""
    read = {}
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            read[rel] = tokens(f.read())
    by_stem = {}
    for rel, toks in read.items():
        by_stem.setdefault(os.path.splitext(rel)[0], []).append(toks)
    result = []
    for rel, toks in read.items():
        own_open = any(declares_open(t) for t in by_stem[os.path.splitext(rel)[0]])
        result.extend((rel, line, what) for line, what in findings(rel, toks, own_open))
    return result


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else ROOT
    found = check(root)
    for rel, line, what in found:
        print(f"{rel}:{line}: opens a file by {what}: use the opener of platform/fs (fileopener.h)")
    if found:
        print(f"{len(found)} file opens outside platform/fs")
        return 1
    print("every file is opened through platform/fs")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
