// The language of a program's windows as a whole: the word tables' column, Qt's own texts
// (buttons, file and print dialogs) and the locale that names months and days in calendars and
// pickers. One place for every program and plug-in.
#pragma once

#include <QLocale>

namespace klv {

// The locale that goes with a language (0 Hungarian, 1 English, 2 Romanian; others clamped).
QLocale localeOf(int lang);

// Makes lang the language of the windows made from now on: the word tables, Qt's own texts, the
// default locale and the sizes and dates of the file dialogs. Windows already open see Qt's texts
// change (a language-change event); their own texts stay until they are made again.
void setUiLanguage(int lang);

// A plug-in's windows in their own language for as long as the scope lives; afterwards the
// host's language, locale and Qt texts are as they were.
class UiLanguageScope {
public:
    explicit UiLanguageScope(int lang);
    ~UiLanguageScope();
    UiLanguageScope(const UiLanguageScope&) = delete;
    UiLanguageScope& operator=(const UiLanguageScope&) = delete;

private:
    int previousLanguage_;
    QLocale previousLocale_;
    bool installedTexts_;
};

}  // namespace klv
