/*
 * Gives the words a user knows for a master table's column, and a shortened form of a long value,
 * for the questions an import asks about a file. fieldWords looks a column up in one static word
 * table, first by table and column together, then by the column alone, and falls back to the bare
 * column name. valueWords only bounds a value's length.
 */
#include "platform/tableio/fieldwords.h"

#include "common/utf8text.h"
#include "platform/words/wordtable.h"

namespace klv {

namespace {

// Built once, on the first call, and shared by every lookup afterwards; each entry is a key
// followed by Hungarian, English and Romanian words.
const WordTable& fieldTable()
{
    // Keyed by the column's name, which means the same in every master table, or by the table
    // and the column where a table means another thing by it.
    static const WordTable table{
        {"ugyfel.dbf|Nev", "Megnevezés", "Name", "Denumire"},
        {"ugyfel.dbf|Csop", "Kategória", "Category", "Categorie"},
        {"cogrp.db|id", "Azonosító", "Ident.", "Identificator"},
        {"Mellek", "Mellékszám", "Extension", "Interior"},
        {"Kod", "Kód", "Code", "Cod"},
        {"Nev", "Név", "Name", "Nume"},
        {"Name", "Név", "Name", "Nume"},
        {"Csoport", "Költséghely", "Department", "Departament"},
        {"ID", "Költséghely", "Department", "Departament"},
        {"Csop", "Költséghely", "Department", "Departament"},
        {"SAP", "Szobaszám", "Room number", "Numar camera"},
        {"Cim", "Cím", "Address", "Adresa"},
        {"Cim1", "Cím", "Address", "Adresa"},
        {"Cim2", "Cím második sora", "Address, second line", "Adresa, al doilea rand"},
        {"Fizmod", "Fizetési mód", "Pay mode", "Mod de plata"},
        {"ImpDij", "Díjszorzó", "Price multiplier", "Multiplicator de pret"},
        {"Elof", "Előfizetés", "Subscription", "Abonament"},
        {"Elofiz", "Előfizetés", "Subscription", "Abonament"},
        {"Nod", "Hely", "Location", "Locatie"},
        {"Valid", "A változat utolsó napja", "Last day of the version", "Ultima zi a versiunii"},
        {"MIdoKezd", "Munkaidő kezdete", "Work time start", "Inceputul programului"},
        {"MIdoBef", "Munkaidő vége", "Work time end", "Sfarsitul programului"},
        {"Torzsszam", "Törzsszám", "ID", "ID"},
        {"LastCall", "Utolsó hívás", "Last call", "Ultimul apel"},
        {"Port", "Port", "Port", "Port"},
        {"Telszam", "Telefonszám", "Phone number", "Numar de telefon"},
        {"Imp", "Mód", "Mode", "Mod"},
        {"TMin", "Minimum idő", "Min. duration", "Durata minima"},
        {"levon", "Idő levonás", "Duration discount", "Scadere durata"},
        {"TMax", "Maximum idő", "Max. duration", "Durata maxima"},
        {"GRP", "Fővonali csoport", "CO group", "Grup de trunchiuri"},
        {"Parent", "Besorolás", "Parent", "Parinte"},
        {"KODTBL", "Szolgáltatói csomag", "Price package", "Pachet de pret"},
        {"Mobile", "Mobilszám", "Mobile number", "Numar de mobil"},
        {"eMail", "E-mail cím", "E-mail address", "Adresa de e-mail"},
        {"SAP_code", "Könyvelési kód", "Accounting code", "Cod contabil"},
        {"Aktiv", "Aktív", "Active", "Activ"},
        {"TIP", "Típus", "Type", "Tip"},
        {"id_szolg", "Szolgáltatói csomag", "Price package", "Pachet de pret"},
        {"alv", "Alközponti vonal", "Tie line", "Linie de legatura"},
        {"belso", "Belső irány", "Internal direction", "Directie interna"},
        {"prk", "Primer körzet", "Area code", "Prefix zonal"},
    };
    return table;
}

}  // namespace

std::string fieldWords(std::string_view table, std::string_view field, int lang)
{
    // The key with the table wins: for table "ugyfel.dbf", field "Nev" and lang 0 this finds
    // "Megnevezés", while any other table's "Nev" falls through to the plain "Nev" entry, "Név".
    std::optional<std::string> words = fieldTable().find(std::string(table) + "|" + std::string(field), lang);
    if (!words)
        words = fieldTable().find(field, lang);
    // An unknown column such as "Foo" comes back as "Foo", with no parentheses.
    if (!words)
        return std::string(field);
    return *words + " (" + std::string(field) + ")";
}

// Only the length bound is chosen here; how the cut is made and marked is left to cutWithMark.
std::string valueWords(std::string_view value)
{
    // Longer than any field, short enough for a few lines of a box.
    constexpr size_t kShown = 300;
    return cutWithMark(value, kShown);
}

}  // namespace klv
