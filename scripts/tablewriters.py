#!/usr/bin/python3
"""A table that has rules (a name not blank, not longer than its column, not another row's ...)
is written by its store alone, so that every window, import, grid and page meets the rules.
This reads every source of the programs and libraries and fails on a write to a ruled table
from a file that is not one of its stores.

A write is found where the code does it, not by a list of calls:
- SQL in a string literal that writes a table (INSERT/REPLACE INTO, UPDATE, DELETE FROM,
  DROP/ALTER TABLE): the table quoted in the literal, or the expression the literal is joined
  with ("UPDATE " + quoteIdent(k.table) + ...);
- a call that writes a whole table by its name (Database::emptyTable, dropTable, renameTable,
  copyTable, the text import importDelimitedText, the windows' Importdbf, a grid's setTable),
  and every function of the programs that passes a table it was given on to such a call or into
  its SQL (found here, to any depth: a helper that takes a table and writes it is a writer too).
An expression is followed to the table names it can hold: literals, constants ("kCityTable"),
local variables, members assigned in the same file, and functions whose body names tables
(kindInfo). A write whose table cannot be followed, outside the platform's own machinery, fails
too, so that a new path cannot go round by naming its table in a way this does not read; it
then names its table plainly, or goes through the store.

An import or a grid outside the store may write a ruled table when it runs the store's rule on
each row: the call (or the grid's setRowCheck in the same file) names one of the store's rules.
The few other writers (the hand list, "others") say why they cannot meet a rule, and may do only
the kinds of write their reason names (a delete, a move, the sample's import).

Usage: tablewriters.py [source root] [--list]   (--list prints every write found and its tables)
"""

import os
import re
import sys
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


@dataclass
class Other:
    why: str  # why the file writes the table without the store's rules
    kinds: set  # the writes it is let do: "INSERT", "UPDATE", "DELETE", ... or a call ("importDelimitedText()")


@dataclass
class Ruled:
    stores: list  # the files (from the root) that write the table by its rules
    rules: list = field(default_factory=list)  # the store's rules an import or grid elsewhere may run
    others: dict = field(default_factory=dict)  # file -> Other


# A store meets the shared rules (platform/rules): it calls one of these, or throws a Refused of
# a rule of its own table.
SHARED_RULES = {"requireFits", "requireNotBlank", "valueTaken", "NameIndex", "ImportedNames", "nameKey",
                "checkNewGroup", "checkGroupChange", "checkNewUnit", "checkUnitChange", "groupNameImportRule",
                "requireAccountFilled", "checkAccountCode", "checkNewAccountCode", "checkCustomerNumber",
                "checkNewCustomerNumber"}

# Writers that write no value a rule is about, or that run where a store cannot: each says why,
# and may do only the kinds of write its reason names.
SAMPLE = {"main/core/sample/sampleinstallation.cpp":
          Other("lays the sample's tables into an empty data folder from the sample's files, which the sample's"
                " own tests check, and drops the backups the import keeps", {"importTable()", "dropTable()"})}
SITE_REFERENCES = {"main/core/sites/sitereferences.cpp":
                   Other("clears the references to a removed site's cost centres", {"UPDATE"})}
DEPT_TREE = {
    "plugins/dept/core/grouptree.cpp":
        Other("moves cost centres and units in the tree and deletes a cost centre, which write no name or code; and"
              " makes the default group the tree cannot be without, named after the site",
              {"UPDATE", "DELETE", "INSERT"}),
}
DEPT_UNITS = {"plugins/dept/core/unitlist.cpp": Other("deletes units, every version", {"DELETE"})}
PACKAGE_CLONE = {"main/core/masterdata/packageclone.cpp":
                 Other("copies a package's rows, which met the rules, under the new package", {"INSERT"})}
WEB_MASTER = "web/core/masterstore.cpp"
MASTER = "main/core/masterdata/"
# The pricing library registers what a call names and the table lacks, and files the names a raw
# file of names brings, by the rules of the tables' stores.
PRICING = "calc/sitemaster.cpp"
PRICING_NAMES = "calc/import/namelist.cpp"

RULED = {
    "account.dbf": Ruled([MASTER + "accountcodes.cpp", PRICING], ["accountCodeImportRule"], SAMPLE),
    "discnt.dbf": Ruled([MASTER + "banddiscounts.cpp"]),
    "dijcsop.db": Ruled([MASTER + "chargegroups.cpp"]),
    "tblzname.db": Ruled([MASTER + "chargegroups.cpp"]),
    "kodok.db": Ruled([MASTER + "diallingcodes.cpp", MASTER + "codefile.cpp"]),
    "helynev.db": Ruled([MASTER + "places.cpp", MASTER + "codefile.cpp"]),
    "primer.db": Ruled([MASTER + "primaryareas.cpp", MASTER + "servicepackages.cpp"]),
    "szolgn.db": Ruled([MASTER + "servicepackages.cpp"]),
    "szolg.db": Ruled([MASTER + "servicepackages.cpp"]),
    "tbldij.db": Ruled([MASTER + "tariffstore.cpp", MASTER + "servicepackages.cpp"], others=PACKAGE_CLONE),
    "csomag.db": Ruled([MASTER + "packagecodes.cpp", MASTER + "servicepackages.cpp"], others=PACKAGE_CLONE),
    "cogrp.db": Ruled([MASTER + "trunkgroups.cpp"], ["trunkGroupImportRule"]),
    "kodnvar.db": Ruled([MASTER + "worldcities.cpp"], ["checkCityRow"]),
    "ugyfel.dbf": Ruled([MASTER + "customernumbers.cpp", "calc/customerregister.cpp"], ["customerImportRule"],
                        SAMPLE),
    "tszcs.dbf": Ruled([MASTER + "customernumbers.cpp"], others=SAMPLE),
    "csoport.dbf": Ruled(["plugins/dept/core/groupstore.cpp", "plugins/dept/core/textexchange.cpp", WEB_MASTER,
                          PRICING],
                         others={**DEPT_TREE, **SITE_REFERENCES, **SAMPLE}),
    "mellek.dbf": Ruled(["plugins/dept/core/unitversions.cpp", "plugins/dept/core/bulkcreation.cpp",
                         "plugins/dept/core/textexchange.cpp", WEB_MASTER, PRICING, PRICING_NAMES],
                        others={**DEPT_TREE, **DEPT_UNITS, **SITE_REFERENCES, **SAMPLE}),
    "pinkod.dbf": Ruled(["plugins/dept/core/unitversions.cpp", "plugins/dept/core/bulkcreation.cpp",
                         "plugins/dept/core/textexchange.cpp", WEB_MASTER, PRICING, PRICING_NAMES],
                        others={**DEPT_TREE, **DEPT_UNITS, **SITE_REFERENCES, **SAMPLE}),
    "filter.db": Ruled(["main/core/lists/filterprofiles.cpp"]),
}

# Folders not read: tests and benchmarks set their tables up as they need, the table definitions
# library creates and upgrades every table.
SKIPPED = re.compile(r"(^|/)(tests|bench|fuzz|testsupport|build[^/]*|\.git)/|^dbstru/")
# The platform's machinery writes the table it is given; its callers are what is checked.
MACHINERY = re.compile(r"^platform/(store|tableio|grid)/")

# Calls that write the table named by their arguments (by position), besides those found.
WRITING_CALLS = {
    "emptyTable": [0],
    "dropTable": [0],
    "renameTable": [0, 1],
    "copyTable": [1],
    "importDelimitedText": [1],
    # After the proof of the rights entry that guards the table.
    "Importdbf": [2],
    "setTable": [2],
}
# Calls whose result is their argument's table name, quoted or as a text.
PASS_THROUGH = {"quoteIdent", "string", "string_view", "std", "c_str", "data", "toStdString", "fromStdString",
                "qs", "QString", "const_cast", "static_cast"}

SQL_WRITE = re.compile(
    r"(?<![\w])(?<!ON )(?<!DO )(INSERT\s+(?:OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE(?:\s+OR\s+\w+)?|DELETE\s+FROM"
    r"|DROP\s+TABLE(?:\s+IF\s+EXISTS)?|ALTER\s+TABLE)\s+")
SQL_TARGET = re.compile(r'\s*(?:(?:"(?:[^"]|"")*"|\w+)\s*\.\s*)?("(?:[^"]|"")*"|[A-Za-z_]\w*)')
TABLE_LIKE = re.compile(r"^[\w .\\/-]*\.(dbf|db)$", re.I)


# ---------------------------------------------------------------------------------------------
# Reading C++: tokens (string literals decoded and joined as the compiler joins them), blocks.

TOKEN = re.compile(
    r"""(?P<ws>\s+)
      |(?P<comment>//[^\n]*|/\*.*?\*/)
      |(?P<pp>^[ \t]*\#(?:[^\n\\]|\\.)*)
      |(?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<rawbody>.*?)\)(?P=delim)")
      |(?P<str>(?:u8|u|U|L)?"(?P<body>(?:[^"\\\n]|\\.)*)")
      |(?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
      |(?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
      |(?P<id>[A-Za-z_]\w*)
      |(?P<op>::|->|\+=|==|!=|<=|>=|&&|\|\||[^\s])""",
    re.S | re.M | re.X)

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v"}


def unescape(body):
    return re.sub(r"\\(x[0-9a-fA-F]+|[0-7]{1,3}|.)",
                  lambda m: ESCAPES.get(m.group(1), m.group(1)[-1:] if len(m.group(1)) == 1 else "?"), body)


@dataclass
class Tok:
    kind: str  # str, id, num, op
    text: str
    line: int


def tokens(text):
    out = []
    line = 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("raw", "str"):
            value = m.group("rawbody") if kind == "raw" else unescape(m.group("body"))
            if out and out[-1].kind == "str":
                out[-1].text += value  # adjacent literals are one
            else:
                out.append(Tok("str", value, line))
        elif kind in ("id", "num", "op", "chr"):
            out.append(Tok("op" if kind == "chr" else kind, m.group(0), line))
        line += m.group(0).count("\n")
    return out


def match_brackets(toks):
    pairs = {}
    stack = []
    for i, t in enumerate(toks):
        if t.kind != "op":
            continue
        if t.text in "({[":
            stack.append(i)
        elif t.text in ")}]" and stack:
            pairs[stack.pop()] = i
    return pairs


@dataclass
class Function:
    name: str
    params: list  # the parameters' names in order
    start: int  # token index of the body's "{"
    end: int  # token index of its "}"


KEYWORDS = {"namespace", "const", "constexpr", "static", "inline", "return", "struct", "class", "enum", "union",
            "public", "private", "protected", "override", "noexcept", "final", "else", "do", "try", "extern"}
QUALIFIERS = {"const", "override", "noexcept", "final", "mutable", "volatile", "try"}
NOT_FUNCTIONS = {"namespace", "struct", "class", "enum", "union", "extern", "if", "for", "while", "switch"}


def functions(toks, pairs):
    """The outermost function bodies of a file, with their names and parameters."""
    found = []
    i = 0
    segment = 0  # where the current declaration began
    while i < len(toks):
        t = toks[i]
        if t.kind == "op" and t.text in ";}":
            segment = i + 1
        elif t.kind == "op" and t.text == "{":
            end = pairs.get(i, len(toks) - 1)
            head = toks[segment:i]
            if head and head[0].text == "template":
                depth = 0
                for n, x in enumerate(head):
                    depth += {"<": 1, ">": -1}.get(x.text, 0)
                    if n and depth == 0:
                        head = head[n + 1:]
                        segment += n + 1
                        break
            words = [x.text for x in head if x.kind == "id"]
            prev = toks[i - 1] if i else None
            is_function = (prev is not None and (prev.text == ")" or prev.text in QUALIFIERS or prev.kind == "id")
                           and any(x.text == "(" for x in head) and not (set(words[:2]) & NOT_FUNCTIONS)
                           and not any(x.text == "=" for x in head[:next((k for k, x in enumerate(head)
                                                                           if x.text == "("), 0)]))
            if is_function:
                name, params = signature(head, pairs, segment)
                found.append(Function(name, params, i, end))
                i = end + 1
                segment = i
                continue
            if words[:1] in (["namespace"], ["extern"]) or (head and head[-1].text == "extern"):
                i += 1  # a namespace's declarations are read one by one
                segment = i
                continue
            if set(words[:2]) & {"struct", "class", "union"}:
                i += 1  # so are a class's member functions
                segment = i
                continue
            i = end + 1
            segment = i
            continue
        i += 1
    return found


def signature(head, pairs, offset):
    for k, t in enumerate(head):
        if t.text == "(" and k and head[k - 1].kind == "id":
            close = pairs.get(offset + k, offset + len(head) - 1) - offset
            return head[k - 1].text, [param_name(p) for p in split_commas(head[k + 1:close])]
    return "", []


def split_commas(toks):
    parts, part, depth = [], [], 0
    for t in toks:
        if t.text in "([{<" and t.kind == "op":
            depth += 1
        elif t.text in ")]}>" and t.kind == "op":
            depth -= 1
        if t.text == "," and depth == 0:
            parts.append(part)
            part = []
        else:
            part.append(t)
    if part:
        parts.append(part)
    return parts


def param_name(part):
    names = []
    for t in part:
        if t.text == "=":
            break
        if t.kind == "id":
            names.append(t.text)
    return names[-1] if names else ""


# ---------------------------------------------------------------------------------------------
# The sources and what names their tables.


class Source:
    def __init__(self, root, path):
        self.path = path
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            self.text = f.read()
        self.toks = tokens(self.text)
        self.pairs = match_brackets(self.toks)
        self.functions = functions(self.toks, self.pairs)
        self.includes = set(re.findall(r'^\s*#\s*include\s*"([^"]+)"', self.text, re.M))

    def function_at(self, index):
        for f in self.functions:
            if f.start <= index <= f.end:
                return f
        return None

    def statement_end(self, index, stop=";"):
        depth = 0
        for k in range(index, len(self.toks)):
            t = self.toks[k]
            if t.kind == "op" and t.text in "([{":
                depth += 1
            elif t.kind == "op" and t.text in ")]}":
                if depth == 0:
                    return k
                depth -= 1
            elif t.kind == "op" and t.text in stop and depth == 0:
                return k
        return len(self.toks)


def literal_tables(text):
    """The tables a literal names: the whole literal, or a quoted name in SQL."""
    names = set()
    whole = text.strip().replace("\\", "/").rsplit("/", 1)[-1].lower()
    if TABLE_LIKE.match(text.strip()):
        names.add(whole)
    for quoted in re.findall(r'"((?:[^"]|"")*)"', text):
        if TABLE_LIKE.match(quoted):
            names.add(quoted.replace('""', '"').replace("\\", "/").rsplit("/", 1)[-1].lower())
    return names


@dataclass
class Resolution:
    tables: set = field(default_factory=set)  # every table name the expression can hold
    params: set = field(default_factory=set)  # (path, function, index): a parameter it comes from
    unknown: list = field(default_factory=list)  # what could not be followed
    via: str = None  # the file of the function that does the write, for a call of one

    def add(self, other):
        self.tables |= other.tables
        self.params |= other.params
        self.unknown += other.unknown


class Project:
    def __init__(self, root):
        self.root = root
        self.sources = {}
        for folder, dirs, files in os.walk(root):
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            rel = "" if rel == "." else rel + "/"
            dirs[:] = [d for d in dirs if not SKIPPED.search(rel + d + "/")]
            for name in files:
                if name.endswith((".cpp", ".h")) and not SKIPPED.search(rel + name):
                    self.sources[rel + name] = Source(root, rel + name)
        self.constants = {}  # identifier -> table names its initialiser holds
        self.naming = {}  # function name -> table names its body holds
        for src in self.sources.values():
            self.read_names(src)
        for src in self.sources.values():
            self.read_naming(src)
        self.writers = {name: {(None, i) for i in idx} for name, idx in WRITING_CALLS.items()}
        self.closures = {}

    def read_names(self, src):
        """Constants outside functions whose value holds a table name ("kCityTable", a table of
        structs), and functions whose body names a table as a value (kindInfo)."""
        toks = src.toks
        inside = [False] * (len(toks) + 1)
        for f in src.functions:
            for k in range(f.start, f.end + 1):
                inside[k] = True
        heads = set()  # names of namespaces, classes and enums
        for k, t in enumerate(toks):
            if t.kind == "id" and t.text in ("namespace", "struct", "class", "enum", "union"):
                j = k + 1
                while j < len(toks) and toks[j].text not in ("{", ";"):
                    heads.add(j)
                    j += 1
        for k in range(len(toks) - 2):
            if inside[k] or k in heads or toks[k].kind != "id" or toks[k].text in KEYWORDS:
                continue
            if not k or not (toks[k - 1].kind == "id" or toks[k - 1].text in (">", "*", "&")):
                continue  # not a declaration
            j = k + 1
            while j < len(toks) and toks[j].text in ("[", "]"):
                j += 1
            if j >= len(toks) or toks[j].text not in ("=", "{"):
                continue
            end = self.pairs_end(src, j) if toks[j].text == "{" else src.statement_end(j + 1, ";,")
            values = set()
            for t in toks[j:end + 1]:
                if t.kind == "str" and TABLE_LIKE.match(t.text.strip()):
                    values |= literal_tables(t.text)
            if values:
                self.constants.setdefault(toks[k].text, set()).update(values)

    def read_naming(self, src):
        toks = src.toks
        for f in src.functions:
            names = set()
            for k in range(f.start, f.end + 1):
                t = toks[k]
                if t.kind == "str" and TABLE_LIKE.match(t.text.strip()):
                    names |= literal_tables(t.text)
                elif t.kind == "id" and t.text in self.constants:
                    names |= self.constants[t.text]
            if names and f.name:
                self.naming.setdefault(f.name, []).append((src.path, names))

    def naming_tables(self, src, name):
        """The tables a function of that name names, where src can call it."""
        tables = set()
        for path, names in self.naming.get(name, []):
            if self.visible(path, src):
                tables |= names
        return tables

    @staticmethod
    def pairs_end(src, k):
        return src.pairs.get(k, len(src.toks) - 1)

    # Following an expression to the tables it can hold.

    def resolve(self, src, start, end, func, seen, depth=0, home=None):
        res = Resolution()
        toks = src.toks
        home = home or func
        k = start
        while k < end:
            t = toks[k]
            if t.kind == "str":
                names = literal_tables(t.text)
                res.tables |= names
            elif t.kind == "id":
                nxt = toks[k + 1] if k + 1 < len(toks) else None
                prev = toks[k - 1] if k else None
                if prev is not None and prev.text in (".", "->") and not (k >= 2 and toks[k - 2].text == "this"):
                    k += 1  # a member of what came before: that was followed already
                    continue
                if nxt is not None and nxt.text == "::":
                    k += 2  # a namespace or class: what it qualifies is read next
                    continue
                if nxt is not None and nxt.text == "(":
                    close = src.pairs.get(k + 1, end)
                    if t.text in PASS_THROUGH:
                        res.add(self.resolve(src, k + 2, close, func, seen, depth, home))
                    elif self.naming_tables(src, t.text):
                        res.tables |= self.naming_tables(src, t.text)
                    elif t.text in self.constants:
                        res.tables |= self.constants[t.text]
                    else:
                        res.unknown.append(t.text + "()")
                    k = close + 1
                    continue
                if t.text not in PASS_THROUGH and t.text != "this":
                    res.add(self.resolve_name(src, t.text, k, func, seen, depth, home))
            k += 1
        return res

    def resolve_name(self, src, name, at, func, seen, depth, home):
        res = Resolution()
        if name in self.constants:
            res.tables |= self.constants[name]
            return res
        key = (src.path, name, func.start if func else -1)
        if key in seen or depth > 6:
            return res
        seen = seen | {key}
        if func and name in func.params:
            if func is home:
                res.params.add((src.path, func.name, func.params.index(name)))
            else:
                res.unknown.append(name)
            return res
        found = False
        # Its definitions and assignments: in this function first, else anywhere in the file
        # and the header of the same name (a member set in a constructor).
        places = [(src, func.start, func.end, func)] if func else []
        places_file = [(src, 0, len(src.toks), None)]
        header = src.path[:-4] + ".h" if src.path.endswith(".cpp") else None
        if header in self.sources:
            places_file.append((self.sources[header], 0, len(self.sources[header].toks), None))
        for group in (places, places_file):
            for s, lo, hi, f in group:
                toks = s.toks
                for k in range(lo, hi):
                    if toks[k].kind != "id" or toks[k].text != name or k + 1 >= len(toks):
                        continue
                    after = k + 1
                    while after < len(toks) and toks[after].text == "[":  # an array: kKinds[] = {...}
                        after = s.pairs.get(after, after) + 1
                    nxt = toks[after].text if after < len(toks) else ""
                    prev = toks[k - 1].text if k else ""
                    if prev in (".", "->") and not (k >= 2 and toks[k - 2].text == "this"):
                        continue
                    if nxt in ("=", "+=") or (nxt in ("{", "(") and toks[k - 1].kind == "id"
                                               and toks[k - 1].text not in ("return",)) \
                            or (nxt in ("{", "(") and prev == ","):
                        lo2 = after + 1
                        hi2 = s.statement_end(lo2, ";," if nxt in ("(", "{") else ";")
                    elif nxt == ":" and prev != "?" and self.in_range_for(s, k):
                        lo2 = k + 2
                        hi2 = s.statement_end(lo2, ";")
                    elif self.bound_at(s, k) is not None:
                        lo2 = self.bound_at(s, k)
                        hi2 = s.statement_end(lo2, ";")
                    else:
                        continue
                    found = True
                    owner = f or s.function_at(k)
                    res.add(self.resolve(s, lo2, hi2, owner, seen, depth + 1, home))
            if found:
                return res
        res.unknown.append(name)
        return res

    @staticmethod
    def bound_at(src, k):
        """Where the value of a structured binding ("auto [table, key] : ..." or "= ...") that
        names k begins; None when k is no such name."""
        for j in range(k - 1, max(k - 12, 0), -1):
            t = src.toks[j].text
            if t == "[":
                close = src.pairs.get(j)
                if close is not None and close + 1 < len(src.toks) and src.toks[close + 1].text in (":", "="):
                    return close + 2
                return None
            if t not in (",", "&") and src.toks[j].kind != "id":
                return None
        return None

    @staticmethod
    def in_range_for(src, k):
        depth = 0
        for j in range(k - 1, max(k - 40, 0), -1):
            t = src.toks[j].text
            if t == ")":
                depth += 1
            elif t == "(":
                if depth == 0:
                    return j and src.toks[j - 1].text == "for"
                depth -= 1
        return False

    # The writes.

    def writes(self):
        """Every write: (source, token index, how, Resolution, call's tokens)."""
        found = []
        for src in self.sources.values():
            toks = src.toks
            for k, t in enumerate(toks):
                if t.kind == "str":
                    for m in SQL_WRITE.finditer(t.text):
                        rest = t.text[m.end():]
                        func = src.function_at(k)
                        if rest.strip():
                            target = SQL_TARGET.match(rest)
                            name = target.group(1) if target else ""
                            res = Resolution()
                            if name.startswith('"'):
                                res.tables |= literal_tables(name)
                            elif name:
                                res.tables.add(name.lower())  # an unquoted name (temp work tables)
                            found.append((src, k, m.group(1), res, None))
                            continue
                        # The table is the expression the literal is joined with.
                        end = k + 1
                        while end < len(toks) and toks[end].text == "+":
                            end += 1
                            stop = end
                            depth = 0
                            while stop < len(toks):
                                x = toks[stop]
                                if x.kind == "op" and x.text in "([":
                                    depth += 1
                                elif x.kind == "op" and x.text in ")]":
                                    if depth == 0:
                                        break
                                    depth -= 1
                                elif depth == 0 and (x.text in ("+", ",", ";", "?", ":")):
                                    break
                                stop += 1
                            if end < len(toks) and toks[end].kind == "str" and not toks[end].text.startswith("."):
                                break
                            end = stop
                        res = self.resolve(src, k + 1, end, func, frozenset())
                        found.append((src, k, m.group(1) + " +", res, None))
                elif t.kind == "id" and k + 1 < len(toks) and toks[k + 1].text == "(" and t.text in self.writers:
                    func = src.function_at(k)
                    close = src.pairs.get(k + 1)
                    if func is None or close is None or k < func.start:
                        continue  # a declaration, not a call
                    args = split_commas(toks[k + 2:close])
                    for path, index in self.writers[t.text]:
                        if path is not None and not self.visible(path, src):
                            continue
                        if index >= len(args) or not args[index]:
                            continue
                        first = toks.index(args[index][0], k)
                        last = first + len(args[index])
                        res = self.resolve(src, first, last, func, frozenset())
                        res.via = path
                        found.append((src, k, t.text + "()", res, toks[k:close + 1]))
        return found

    def named_ruled(self, src):
        """The ruled tables a file holds the name of as a value (a literal or a constant) and is
        no store of: a write there that cannot be followed may be a write of one of them."""
        named = set()
        for t in src.toks:
            if t.kind == "str" and TABLE_LIKE.match(t.text.strip()):
                named |= literal_tables(t.text)
            elif t.kind == "id":
                named |= self.constants.get(t.text, set())
        return {table for table in named & RULED.keys() if src.path not in RULED[table].stores}

    def closure(self, path):
        """The project's headers a file reads, through the headers it includes."""
        if path not in self.closures:
            self.closures[path] = set()
            todo = [path]
            while todo:
                src = self.sources.get(todo.pop())
                for inc in src.includes if src else ():
                    if inc not in self.closures[path]:
                        self.closures[path].add(inc)
                        todo.append(inc)
        return self.closures[path]

    def visible(self, path, src):
        """Whether src can call a function defined in path: the same file, or its header read."""
        if src.path == path:
            return True
        header = path[:-4] + ".h" if path.endswith(".cpp") else path
        return header in self.closure(src.path)

    def derive(self):
        """Functions that write a table they are given are writers too; to a fixed point."""
        while True:
            before = sum(len(v) for v in self.writers.values())
            for src, k, how, res, call in self.writes():
                for path, name, index in res.params:
                    if name and name not in ("", "main"):
                        self.writers.setdefault(name, set()).add((path, index))
            if sum(len(v) for v in self.writers.values()) == before:
                return self.writes()


def runs_store_rule(src, call, rules):
    """An import or grid that runs one of the store's rules on each row."""
    if not rules or call is None:
        return False
    names = {t.text for t in call if t.kind == "id"}
    if names & set(rules):
        return True
    if call[0].text == "setTable":
        for k, t in enumerate(src.toks):
            if t.text == "setRowCheck":
                close = src.pairs.get(k + 1, k)
                if {x.text for x in src.toks[k:close]} & set(rules):
                    return True
    return False


def check(root, listing=False):
    project = Project(root)
    faults = []
    for src, k, how, res, call in project.derive():
        line = src.toks[k].line
        where = f"{src.path}:{line}"
        ruled = sorted(t for t in res.tables if t in RULED)
        if listing:
            print(f"{where}: {how} -> {sorted(res.tables) or '-'}"
                  + (f" params {sorted(p[1:] for p in res.params)}" if res.params else "")
                  + (f" unknown {res.unknown}" if res.unknown else ""))
        if MACHINERY.search(src.path):
            continue
        for table in ruled:
            entry = RULED[table]
            # A store's own function writes the table by its rules, whoever calls it; so does a
            # function of a file on the hand list, whose own writes are checked where they are.
            writers = set(entry.stores) | entry.others.keys()
            if src.path in entry.stores or res.via in writers or runs_store_rule(src, call, entry.rules):
                continue
            func = src.function_at(k)
            in_func = f" in {func.name}()" if func and func.name else ""
            other = entry.others.get(src.path)
            if other is None:
                faults.append(f"{where}: {how} writes {table} outside its store ({', '.join(entry.stores[:1])})"
                              + in_func)
            elif write_kind(how) not in other.kinds:
                faults.append(f"{where}: {how} writes {table}{in_func}, which its place on the hand list does not"
                              f" let it ({other.why}): write it through its store")
        if not res.tables and not res.params and res.unknown:
            # A writer on the hand list may do there what its reason names, whatever the table.
            named = project.named_ruled(src)
            listed = [RULED[table].others.get(src.path) for table in named]
            if named and not all(other and write_kind(how) in other.kinds for other in listed):
                faults.append(f"{where}: {how} writes a table this check cannot follow ({', '.join(res.unknown)}):"
                              " name the table plainly (a literal or a constant), or write it through its store")
    for table, entry in sorted(RULED.items()):
        for path in list(entry.stores) + list(entry.others):
            if path not in project.sources:
                faults.append(f"{path}: named as a writer of {table}, but there is no such source")
        for path in entry.stores:
            src = project.sources.get(path)
            if src is not None and not meets_rules(src):
                faults.append(f"{path}: writes {table} with no rule of platform/rules (a rule of its own, or none)")
    return faults


def write_kind(how):
    """What a write does: the SQL's first word ("INSERT", "UPDATE", "DELETE" ...) or the call."""
    return how.split()[0]


def meets_rules(src):
    """Whether a store calls the shared rules, or throws a Refused of a rule of its own."""
    toks = src.toks
    for k, t in enumerate(toks):
        if t.kind == "id" and t.text in SHARED_RULES:
            return True
        if t.text == "throw" and k + 1 < len(toks) and toks[k + 1].text == "Refused":
            return True
    return False


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    root = os.path.abspath(args[0]) if args else ROOT
    faults = check(root, "--list" in argv)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} write(s) of a table go round its store", file=sys.stderr)
        return 1
    print(f"Every ruled table ({len(RULED)}) is written by its store alone")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
