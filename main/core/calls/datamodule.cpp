/*
 * Keeps the language-dependent words and the lookups that call-record windows use to turn field
 * values into display texts. The constructor applies the language from the main settings, and
 * setLanguage refreshes the three cached words. The field-text methods forward to the free
 * klv::TblGetTexto with settings rebuilt from the current MainSettings on every call.
 * qryLookUpOpen fills lookups_, and qryLookUpClose empties them.
 */
#include "main/core/calls/datamodule.h"

#include "main/core/calls/worktime.h"
#include "main/core/settings/mainsettings.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

namespace klv {

const WordTable& dm1Words()
{
    // Built once on first use; each row is a key followed by its texts, and msg picks one by the
    // active language index.
    static const WordTable table{
        {"@cRecdStr", "Mért", "Received", "Masurat"},        {"@cCalcStr", "Becsült", "Calculated", "Calculat"},
        {"@cOfficial", "Hivatalos", "Official", "Official"}, {"@cPrivate", "Magán", "Private", "Private"},
        {"@cUnknown", "Ismeretlen", "Unknown", "Unknown"},
    };
    return table;
}

// settings_ is held by reference, so the MainSettings must outlive the module; masks are read from
// it at each call, so later changes to it show at once.
TDM1::TDM1(const MainSettings& settings, QObject* parent) : QObject(parent), settings_(settings)
{
    setObjectName("DM1");
    DM1Create();
}

void TDM1::DM1Create() { setLanguage(settings_.LanguageIndex); }

void TDM1::setLanguage(int languageIndex)
{
    // Set before the msg calls below, since msg reads language_.
    language_ = languageIndex;
    words_.officialText = msg("@cOfficial");
    words_.privateText = msg("@cPrivate");
    words_.unknownText = msg("@cUnknown");
}

std::string TDM1::msg(std::string_view key) const { return dm1Words().text(key, language_); }

void TDM1::qryLookUpOpen(const std::string& databaseName)
{
    // The new set replaces the old one only after loadLookups returns, so if it throws, both
    // lookups_ and open_ keep their previous state.
    lookups_ = loadLookups(databaseName);
    open_ = true;
}

void TDM1::qryLookUpClose()
{
    lookups_.clear();
    open_ = false;
}

FieldTextSettings TDM1::fieldTextSettings() const
{
    // Starts from the cached words, then overwrites the mask fields with their current values on
    // every call.
    FieldTextSettings s = words_;
    s.NumberMask = settings_.NumberMask;
    s.PrivateMask = settings_.PrivateMask;
    s.PinMask = settings_.PinMask;
    s.SysDefKorz = settings_.SysDefKorz;
    return s;
}

FieldTextSettings fieldTextSettings(const MainSettings& settings, const TDM1* dataModule)
{
    // Without a data module the words stay default-constructed; the masks are still taken from the
    // settings given.
    FieldTextSettings s = dataModule ? dataModule->fieldTextSettings() : FieldTextSettings{};
    s.NumberMask = settings.NumberMask;
    s.PrivateMask = settings.PrivateMask;
    s.PinMask = settings.PinMask;
    s.SysDefKorz = settings.SysDefKorz;
    return s;
}

std::string TDM1::TblGetText(std::string_view fieldName, const std::string& value, const RecordFieldText& record,
                             bool ShowExtName, bool ShowPinName, bool ShowPinCode, bool ShowArea) const
{
    // Uses the module's own lookups_, so names appear only after qryLookUpOpen has loaded a
    // folder.
    return TblGetTexto(fieldName, value, record, {ShowExtName, ShowPinName, ShowPinCode, ShowArea, false}, lookups_);
}

std::string TDM1::TblGetTexto(std::string_view fieldName, const std::string& value, const RecordFieldText& record,
                              const FieldTextOptions& options, const Lookups& lookups) const
{
    return klv::TblGetTexto(fieldName, value, record, options, lookups, fieldTextSettings());
}

void TDM1::GetWorkTimeWindow(int kind, const std::string& code, const Date& date, int& startSec, int& endSec) const
{
    // Opens the site folder on each call; nothing is cached between calls.
    Database db(settings_.SiteDataPath);
    const WorkTimeWindow w = workTimeWindow(db, kind, code, date);
    startSec = w.startSec;
    endSec = w.endSec;
}

}  // namespace klv
