// The display text of one field of a call or list record: names in place of codes, masked
// called numbers and PIN codes, the called party from the customer-number register. Every call
// list of the program shows its rows through this.
#pragma once

#include "main/core/calls/lookups.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace klv {

// The other fields of the same record, by name ("" for a field the record lacks or a NULL).
using RecordFieldText = std::function<std::string(std::string_view field)>;

struct FieldTextOptions {
    bool ShowExtName = false;
    bool ShowPinName = false;
    bool ShowPinCode = false;
    bool ShowArea = false;
    bool NoPrivateArea = false;
};

// What the texts depend on beyond the lookups: the operator's masks, the site's own area code
// and the words of the active language.
struct FieldTextSettings {
    int NumberMask = 0;
    int PrivateMask = 0;
    bool PinMask = false;
    std::string SysDefKorz;
    std::string officialText = "Hivatalos";
    std::string privateText = "Magán";
    std::string unknownText = "Ismeretlen";
};

// The text of the field `fieldName` whose stored value reads `value`.
std::string TblGetTexto(std::string_view fieldName, const std::string& value, const RecordFieldText& record,
                        const FieldTextOptions& options, const Lookups& lookups, const FieldTextSettings& settings);

// The masked form of a called number (the CALLED rule on its own).
std::string maskCalledNumber(const std::string& number, bool privateCall, int numberMask, int privateMask);

// A seconds field as "hh:mm:ss" (each part at least two digits); a negative value as it stands.
std::string FilterTGetText(int64_t seconds);
// The reverse: "h:mm:ss", "mm:ss" or "ss" read from the right; a part that is no number counts 0.
int64_t FilterTSetText(std::string_view text);

// The text without its spaces, except a space in the last position.
std::string RemoveSpaces(std::string_view text);

}  // namespace klv
