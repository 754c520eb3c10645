// TDM1: the data module of the desktop program, owned by the main window and handed to the
// windows that show call records. It holds the lookups of the current list's site folder (loaded
// once and held, since they serve every painted cell) and turns call-record fields into their
// display texts in the active language.
#pragma once

#include "common/datetime.h"
#include "main/core/calls/callfieldtext.h"
#include "main/core/calls/lookups.h"

#include <QObject>

#include <string>

namespace klv {

struct MainSettings;
class WordTable;

class TDM1 : public QObject {
    Q_OBJECT

public:
    TDM1(const MainSettings& settings, QObject* parent = nullptr);

    // Applies the language to the module's texts.
    void DM1Create();
    void setLanguage(int languageIndex);
    std::string msg(std::string_view key) const;

    // Loads the six lookups of a folder; they stay until closed or loaded again.
    void qryLookUpOpen(const std::string& databaseName);
    void qryLookUpClose();
    const Lookups& lookups() const { return lookups_; }
    bool lookupsOpen() const { return open_; }

    // The display text of a field with the module's own lookups (no private-call area rule).
    std::string TblGetText(std::string_view fieldName, const std::string& value, const RecordFieldText& record,
                           bool ShowExtName, bool ShowPinName, bool ShowPinCode, bool ShowArea) const;
    // The same with a window's own lookups.
    std::string TblGetTexto(std::string_view fieldName, const std::string& value, const RecordFieldText& record,
                            const FieldTextOptions& options, const Lookups& lookups) const;
    // The masks, area code and words the texts depend on, from the main window's settings now.
    FieldTextSettings fieldTextSettings() const;

    // The working-time window (seconds of the day) of a PIN code (kind 4) or an extension, from
    // the first version in table order whose VALID is not before the date (site folder); 0 and
    // 0 when none matches.
    void GetWorkTimeWindow(int kind, const std::string& code, const Date& date, int& startSec, int& endSec) const;

private:
    const MainSettings& settings_;
    Lookups lookups_;
    bool open_ = false;
    int language_ = 0;
    FieldTextSettings words_;  // the words of the active language
};

const WordTable& dm1Words();

// The text settings of a window that shows call records: the data module's words (none without
// a data module) with the masks and area code of the settings given.
FieldTextSettings fieldTextSettings(const MainSettings& settings, const TDM1* dataModule);

}  // namespace klv
