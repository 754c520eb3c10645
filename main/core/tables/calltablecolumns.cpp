/*
 * Supplies the call table editor's columns and the helpers behind their texts. START and DUR show
 * stored seconds through secondsAsTimeOfDay and parse edits through timeOfDaySeconds. timeValue
 * wraps that parse so that an unreadable text shows badTimeText and stores 0. The price and data
 * columns format through priceText and the yes/no words, and findCell searches the displayed
 * texts.
 */
#include "main/core/tables/calltablecolumns.h"

#include "common/money.h"
#include "platform/notify/notifier.h"

#include <cstdio>

namespace klv {

namespace {

// Turns one or two decimal digits into a number: "7" gives 7, while empty, longer or non-digit
// text such as "123" or "1a" gives nullopt.
std::optional<int> twoDigits(std::string_view s)
{
    if (s.empty() || s.size() > 2)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Integers pass as they are, doubles are truncated toward zero (90.9 gives 90), and any other
// stored kind counts as 0 seconds.
int64_t wholeSeconds(const Value& v)
{
    if (const auto* i = std::get_if<int64_t>(&v.storage()))
        return *i;
    if (const auto* d = std::get_if<double>(&v.storage()))
        return static_cast<int64_t>(*d);
    return 0;
}

// When the text cannot be read, the message box is shown and 0 is returned, so a bad edit still
// stores a value.
Value timeValue(const std::string& text, int languageIndex)
{
    if (const auto seconds = timeOfDaySeconds(text))
        return Value(*seconds);
    showError(badTimeText(languageIndex));
    return Value(0);
}

}  // namespace

std::string badTimeText(int languageIndex) { return languageIndex == 0 ? kBadTimeText : "Invalid time !!!"; }

std::optional<int> timeOfDaySeconds(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int parts[3] = {0, 0, 0};
    int count = 0;
    // Reads up to three colon-separated parts of one or two digits each. For "9:05" the parts are
    // 9 and 5; no colon follows, so the loop ends and the result is 9*3600+5*60 = 32700.
    while (count < 3) {
        const size_t colon = text.find(':');
        const auto part = twoDigits(text.substr(0, colon));
        if (!part)
            return std::nullopt;
        parts[count++] = *part;
        if (colon == std::string_view::npos) {
            text = {};
            break;
        }
        text.remove_prefix(colon + 1);
    }
    // Leftover text means there was a fourth part, as in "1:2:3:4"; a lone "12" fails on the count
    // check. "23:59:59" gives 86399.
    if (!text.empty() || count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string secondsAsTimeOfDay(int64_t seconds, bool withSeconds)
{
    // The % operator keeps the sign of its left operand, so -60 stays -60 and is then moved to
    // 86340, which shows as "23:59". 90000 gives 3600, which shows as "01:00".
    int64_t s = seconds % 86400;
    if (s < 0)
        s += 86400;
    char buf[16];
    if (withSeconds)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d", int(s / 3600), int(s / 60 % 60));
    return buf;
}

std::string priceText(double value) { return formatFixed(value, 2); }

std::vector<GridColumn> callTableColumns(int languageIndex, bool pinMask)
{
    const bool hu = languageIndex == 0;
    const auto t = [hu](const char* h, const char* e) { return std::string(hu ? h : e); };
    std::vector<GridColumn> c;
    c.emplace_back("EXT", t("Mellék", "Extension"), 12);
    c.emplace_back("DDATE", t("Dátum", "Date"), 10);
    c.emplace_back(GridColumn("START", t("Start", "Time"), 5)
                       .withDisplay([](const Value& v) {
                           return v.isNull() ? std::string() : secondsAsTimeOfDay(wholeSeconds(v), false);
                       })
                       .withParse([languageIndex](const std::string& text) { return timeValue(text, languageIndex); }));
    c.emplace_back(GridColumn("DUR", t("Tartam", "Duration"), 8)
                       .withDisplay([](const Value& v) {
                           return v.isNull() ? std::string() : secondsAsTimeOfDay(wholeSeconds(v), true);
                       })
                       .withParse([languageIndex](const std::string& text) { return timeValue(text, languageIndex); }));
    c.emplace_back("CALLED", t("Hívott szám", "Called"), 16);
    c.emplace_back("CO", t("Fővonal", "CO line"), 12);
    c.emplace_back("IMP", t("Impulzus", "Pulses"), 6);
    c.emplace_back("TRF", t("Átadás", "Transfer"), 12);
    GridColumn pin("PIN", t("Pinkód", "PIN"), 12);
    // Only the display is masked; a null or empty PIN still shows as empty rather than as stars.
    if (pinMask)
        pin.withDisplay([](const Value& v) { return v.isNull() || v.toString().empty() ? std::string() : "********"; })
            .asReadOnly();
    c.push_back(pin);
    c.emplace_back("ACC", t("Témakód", "Account"), 12);
    c.emplace_back("AREA", t("Hívott", "Area"), 16);
    c.emplace_back("OFFICIAL", t("H-M", "Type"), 1);
    c.emplace_back(GridColumn("N_VAL", t("Nettó érték", "Price"), 12).withDisplay([](const Value& v) {
        if (v.isNull())
            return std::string();
        const auto& s = v.storage();
        // Doubles and integers show with two decimals; any other stored kind shows "0.00".
        const double d = std::holds_alternative<double>(s) ? std::get<double>(s)
            : std::holds_alternative<int64_t>(s)           ? static_cast<double>(std::get<int64_t>(s))
                                                           : 0.0;
        return priceText(d);
    }));
    c.emplace_back("EXTCLASS", t("Ktgh.", "Dept."), 6);
    c.emplace_back("OUT", t("Irány", "Dir"), 1);
    c.emplace_back("NOD", "Nod", 2);
    c.emplace_back("DK", t("Díjk.", "Serv.Prov."), 4);
    const std::string yes = t("Igen", "Yes"), no = t("Nem", "No");
    c.emplace_back(GridColumn("DT", t("Adat", "Data"), 4)
                       .withDisplay([yes, no](const Value& v) {
                           // A stored Boolean shows as the language's yes or no word. Edits accept
                           // those words first and pass any other text to the Boolean conversion.
                           return v.isNull() ? std::string() : (valueText(v, ColumnKind::Boolean) == "True" ? yes : no);
                       })
                       .withParse([yes, no](const std::string& text) {
                           if (text == yes)
                               return Value(true);
                           if (text == no)
                               return Value(false);
                           return textValue(text, ColumnKind::Boolean);
                       }));
    c.emplace_back("RING", t("Csengetés", "Ring"), 6);
    return c;
}

std::optional<std::pair<int, int>> findCell(const StoreTableModel& model, int from, const std::string& text)
{
    // Starts at the row after `from` (never below row 0) and scans rows top down and fields left
    // to right, comparing against the displayed texts. A masked PIN is therefore found only by its
    // stars.
    for (int r = std::max(from + 1, 0); r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.displayText(r, c).find(text) != std::string::npos)
                return std::make_pair(r, c);
    return std::nullopt;
}

}  // namespace klv
