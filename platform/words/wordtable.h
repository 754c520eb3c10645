#pragma once
// A window's three-language word table: key -> Hungarian, English, Romanian text.
// Keys are component names (objectName), "%Form%" for the window caption, "<name>.Hint" for a
// tool tip and message keys "@c..."; they match without regard to case.
//
// An empty text falls back: Romanian to English, English to Hungarian (and an empty Hungarian
// text to English). A key whose texts are all empty counts as missing. Texts are UTF-8.

#include "platform/words/language.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QString;
class QWidget;

namespace klv {

struct WordRow {
    std::string key;
    std::string hu;
    std::string en;
    std::string ro;
};

class WordTable {
public:
    WordTable() = default;
    WordTable(std::initializer_list<WordRow> rows);
    explicit WordTable(const std::vector<WordRow>& rows);

    // Adds a row; a row with the same key (in any case) is replaced.
    void add(WordRow row);
    void add(const std::vector<WordRow>& rows);
    size_t size() const { return rows_.size(); }

    // The text of key in lang (clamped to 0..2), nullopt when the table lacks the key.
    std::optional<std::string> find(std::string_view key, int lang = currentLanguage()) const;
    // The text, or for a missing key the key itself in lower case.
    std::string text(std::string_view key, int lang = currentLanguage()) const;
    // The text, or for a missing key the key unchanged.
    std::string textOrKey(std::string_view key, int lang = currentLanguage()) const;
    // text() as a QString, for window code.
    QString qtext(std::string_view key, int lang = currentLanguage()) const;

    // Sets the texts of window and its widgets and actions by objectName: "%Form%" the window
    // title; labels, buttons, group boxes, menus, actions, dock widgets and tab pages (by the
    // page's objectName) their text or title; "<name>.Hint" the tool tip of any of them.
    // Widgets without a key keep their text. Child windows (dialogs owned by window) carry word
    // tables of their own and are left alone.
    void apply(QWidget* window, int lang = currentLanguage()) const;

private:
    std::unordered_map<std::string, WordRow> rows_;  // by folded key
};

}  // namespace klv
