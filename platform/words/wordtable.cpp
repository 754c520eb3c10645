/*
 * Stores rows under their Qt case-folded key, so a look-up matches any case, and picks a row's
 * text in a per-language fallback order. text and textOrKey differ only in what they give for a
 * key the table lacks.
 */
#include "platform/words/wordtable.h"

#include "platform/text/qtext.h"

#include <QString>

namespace klv {

namespace {

std::string foldKey(std::string_view key) { return qs(key).toCaseFolded().toStdString(); }

std::string lowerKey(std::string_view key) { return qs(key).toLower().toStdString(); }

}  // namespace

WordTable::WordTable(std::initializer_list<WordRow> rows)
{
    for (const auto& row : rows)
        add(row);
}

WordTable::WordTable(const std::vector<WordRow>& rows) { add(rows); }

void WordTable::add(WordRow row)
{
    // Folding the key both here and in find makes "OK" and "ok" one entry; the later row replaces
    // the earlier.
    std::string folded = foldKey(row.key);
    rows_.insert_or_assign(std::move(folded), std::move(row));
}

void WordTable::add(const std::vector<WordRow>& rows)
{
    for (const auto& row : rows)
        add(row);
}

std::optional<std::string> WordTable::find(std::string_view key, int lang) const
{
    const auto it = rows_.find(foldKey(key));
    if (it == rows_.end())
        return std::nullopt;
    const WordRow& row = it->second;
    // Fallback order per language: Romanian tries ro, en, hu; English en, hu, ro; Hungarian hu,
    // en, ro. Example: English with en and hu empty gives ro.
    const std::string* order[3];
    switch (clampLanguage(lang)) {
    case kRomanian:
        order[0] = &row.ro, order[1] = &row.en, order[2] = &row.hu;
        break;
    case kEnglish:
        order[0] = &row.en, order[1] = &row.hu, order[2] = &row.ro;
        break;
    default:
        order[0] = &row.hu, order[1] = &row.en, order[2] = &row.ro;
        break;
    }
    for (const std::string* t : order)
        if (!t->empty())
            return *t;
    // A key whose three texts are all empty is reported just like a missing key.
    return std::nullopt;
}

std::string WordTable::text(std::string_view key, int lang) const
{
    if (auto t = find(key, lang))
        return std::move(*t);
    // The key is lower-cased here, not folded: "OkButton" gives "okbutton".
    return lowerKey(key);
}

std::string WordTable::textOrKey(std::string_view key, int lang) const
{
    if (auto t = find(key, lang))
        return std::move(*t);
    return std::string(key);
}

QString WordTable::qtext(std::string_view key, int lang) const { return QString::fromStdString(text(key, lang)); }

}  // namespace klv
