#!/usr/bin/python3
"""The writers' check over small sources that write the ruled tables the ways the programs do:
each write outside a table's store is found, however the table is named, and what the store
allows (its own writes, its rules run by an import or a grid) passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import tablewriters  # noqa: E402

PROBE = "main/core/probe/probe.cpp"
UNITS = "plugins/dept/core/unitlist.cpp"  # on the hand list for deleting units

# (what, {file: text}, the ruled table a fault names, or None when nothing is wrong)
CASES = [
    ("SQL in a raw literal",
     {PROBE: 'void f(Database& db) { db.execute(R"(UPDATE "csoport.dbf" SET "Nev" = :n)"); }'}, "csoport.dbf"),
    ("SQL with escaped quotes, the name in other letters' case",
     {PROBE: 'void f(Database& db) { db.exec("DELETE FROM \\"UGYFEL.DBF\\" WHERE 1"); }'}, "ugyfel.dbf"),
    ("a table of a folder",
     {PROBE: 'void f(Database& db) { db.exec("INSERT INTO site.\\"mellek.dbf\\" (Mellek) VALUES (1)"); }'},
     "mellek.dbf"),
    ("a constant of a header, joined to the SQL",
     {"main/core/probe/probe.h": 'inline constexpr const char* kGroups = "csoport.dbf";',
      PROBE: '#include "main/core/probe/probe.h"\n'
             'void f(Database& db) { db.exec("DELETE FROM " + quoteIdent(kGroups) + " WHERE 1"); }'},
     "csoport.dbf"),
    ("a member of a table of structs that a function gives",
     {PROBE: 'struct Info { const char* table; };\n'
             'const Info kInfos[] = {{"mellek.dbf"}, {"pabx4.dbf"}};\n'
             'const Info& info(int i) { return kInfos[i]; }\n'
             'void f(Database& db, int i) { const Info& k = info(i);\n'
             '  db.exec("UPDATE " + quoteIdent(k.table) + " SET x = 1"); }'},
     "mellek.dbf"),
    ("a helper that writes the table it is given",
     {PROBE: 'void wipe(Database& db, const std::string& table) { db.exec("DELETE FROM " + quoteIdent(table)); }\n'
             'void g(Database& db) { wipe(db, "pinkod.dbf"); }'},
     "pinkod.dbf"),
    ("a local variable and a structured binding over pairs",
     {PROBE: 'void f(Database& db) {\n'
             '  for (const auto& [table, key] : {std::pair{"account.dbf", "KOD"}})\n'
             '    db.exec("DELETE FROM " + quoteIdent(table) + " WHERE " + quoteIdent(key) + " IS NULL"); }'},
     "account.dbf"),
    ("a local array of names",
     {PROBE: 'void f(Database& db) { const char* names[] = {"tszcs.dbf"};\n'
             '  for (const char* t : names) db.exec("DELETE FROM " + quoteIdent(t)); }'},
     "tszcs.dbf"),
    ("a store call that empties the table",
     {PROBE: 'void f(Database& db) { db.emptyTable("filter.db"); }'}, "filter.db"),
    ("a text import without the store's rule",
     {PROBE: 'void f(Database& db) { importDelimitedText(db, "ugyfel.dbf", text, \';\', {}); }'}, "ugyfel.dbf"),
    ("a text import that runs the store's rule on each row",
     {PROBE: 'void f(Database& db) { Importdbf(right, folder, "UGYFEL.DBF", {}, inWindowWords(customerImportRule(), w)); }'},
     None),
    ("a grid over the table without the store's row rule",
     {"main/core/probe/probe.h": 'inline constexpr const char* kCities = "kodnvar.db";',
      PROBE: '#include "main/core/probe/probe.h"\nvoid f() { model->setTable(right, folder, kCities, columns); }'},
     "kodnvar.db"),
    ("a grid that runs the store's row rule",
     {"main/core/probe/probe.h": 'inline constexpr const char* kCities = "kodnvar.db";',
      PROBE: '#include "main/core/probe/probe.h"\nvoid f() { model->setTable(right, folder, kCities, columns);\n'
             '  model->setRowCheck([](Database& db, int64_t id, auto value) { checkCityRow(db, id, value("KOD")); }); }'},
     None),
    ("a write of a table without rules, and a read of a ruled one",
     {PROBE: 'void f(Database& db) { db.exec(R"(DELETE FROM "munka.dbf" WHERE x IN\n'
             '  (SELECT y FROM "csoport.dbf"))"); db.prepare("SELECT * FROM \\"mellek.dbf\\""); }'},
     None),
    ("a write the check cannot follow, in a file that names a ruled table",
     {PROBE: 'const char* kName = "csoport.dbf";\n'
             'void f(Database& db) { db.exec("DELETE FROM " + quoteIdent(pick(kName))); }'},
     "cannot follow"),
    ("a store that writes with no rule of the shared ones",
     {"main/core/lists/filterprofiles.cpp": 'void f(Database& db, const std::string& n) {\n'
                                             '  db.execute("INSERT INTO \\"filter.db\\" (Profile) VALUES (:n)", {{"n", n}}); }'},
     "no rule of platform/rules"),
    ("a store that writes by the shared rules",
     {"main/core/lists/filterprofiles.cpp": 'void f(Database& db, const std::string& n) {\n'
                                             '  db.execute("INSERT INTO \\"filter.db\\" (Profile) VALUES (:n)",\n'
                                             '             {{"n", nameKey(n, Letters::Exact)}}); }'},
     None),
    ("a delete by a writer on the hand list for its deletes",
     {UNITS: 'void f(Database& db) { db.exec(R"(DELETE FROM "pinkod.dbf" WHERE "Kod" = 1)"); }'}, None),
    ("an insert by a writer on the hand list for its deletes only",
     {UNITS: 'void f(Database& db) {\n'
             '  db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod") VALUES (:k))", {{"k", k}}); }'},
     "hand list"),
    ("a call of a store's function from a window",
     {"plugins/dept/core/groupstore.cpp": 'void insertGroup(Database& site, const std::string& table) {\n'
                                          '  checkNewGroup(site, "A", {});\n'
                                          '  site.exec("INSERT INTO " + quoteIdent(table) + " DEFAULT VALUES"); }',
      "plugins/dept/core/groupstore.h": 'void insertGroup(Database& site, const std::string& table);',
      PROBE: '#include "plugins/dept/core/groupstore.h"\nvoid f(Database& db) { insertGroup(db, "csoport.dbf"); }'},
     None),
]


def faults(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text + "\n")
        # Only what these files do: the stores the registry names are not here.
        return [f for f in tablewriters.check(root) if "no such source" not in f]


class TableWriters(unittest.TestCase):
    def test_writes_are_found_however_the_table_is_named(self):
        for what, files, told in CASES:
            with self.subTest(what):
                found = faults(files)
                if told is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(told, found[0])


if __name__ == "__main__":
    unittest.main()
