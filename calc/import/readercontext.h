#pragma once
// What every reader of one import shares: the layout, the site's settings that the readers use,
// where the calls go, the progress display, the name list, the PIN state and the call counts.

#include "calc/calcprogress.h"
#include "calc/import/exchangelayout.h"
#include "calc/import/heldwarnings.h"
#include "calc/import/importcall.h"
#include "calc/import/namelist.h"
#include "calc/import/pinstate.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace klv::calc {

struct ReaderSite {
    std::string type;  // the exchange type, sys.dbf Tipus
    std::string node;  // the site node, sys.dbf nod
    bool pinFigyel = false;
    int hivTip = 0;  // call-type mode, [MAIN] HivTip
    int language = 0;
};

class ReaderContext {
public:
    ReaderContext(const ExchangeLayout& layout, ReaderSite site, CallSink& sink, CalcProgress& progress,
                  PinStateList& pins);

    const ExchangeLayout& layout;
    const IncomingCodes codes;
    const ReaderSite site;
    CallSink& sink;
    CalcProgress& progress;
    PinStateList& pins;
    NameList names;
    int64_t outgoing = 0;
    int64_t incoming = 0;

    // What a reader that reads a file in parts leaves for the reading of its next part (the
    // two-line reader's pending line); the import keeps it with how far the file was read.
    std::string carry;

    // Where append tells the texts it finds cut (klvcalc.log); unset: they are not told.
    std::function<void(const std::string&)> tellCut;
    // Where the readers' warnings wait until the import holds no write transaction (the import
    // shows them once its calls are filed); unset: they are shown at once.
    HeldWarnings* held = nullptr;

    // Hands a complete call to the sink. An extension, PIN code, account code or cost centre
    // longer than its call-table column is filed cut to the column, and a name (nameRead, as the
    // record held it) longer than a name's 16 characters is kept cut; each cut is told with its
    // call, since two long codes alike in their first characters become one code.
    void append(const ImportCall& call, RowKind kind, std::string_view nameRead = {});

    int64_t calls() const { return outgoing + incoming; }
    void resetCounts();
    // Counts a call and shows both counts.
    void countCall(bool isIncoming);
    // Lets the host's window work: keepAliveEvery10 after every tenth call, keepAlive at once.
    // The batch of rows written so far is committed first, so that no write transaction is
    // open while the window processes its events.
    void keepAliveEvery10();
    void keepAlive();
    // The reading position of a file of `size` bytes, shown in hundredths once it has 100.
    void showPosition(uint64_t position, uint64_t size);

    // The messages of the readers. Outside a GUI host the notifier only logs them, so an
    // unattended import never waits for a person. The warnings go through `held`.
    void reportWrongValue(const std::string& text) const;
    void reportWrongType() const;
    // A raw line longer than the line reader keeps (no record is that long, so it is no call) is
    // noted as a reader meets it, and the lines noted are told once its file is read.
    void noteLongLine(uint64_t lineNumber);
    void tellLongLines();
    std::string word(std::string_view key) const;

    // A name found in a record: it belongs to the extension, or to the PIN code when the site
    // keeps PIN codes and the layout's names are not extension names.
    void recordName(const std::string& extension, const std::string& pin, const std::string& name,
                    const std::string& group);

private:
    void warn(std::string text) const;

    // The call table's widths of the codes append tells cut, read once.
    const int extWidth_, pinWidth_, accWidth_, extClassWidth_;
    std::chrono::steady_clock::time_point lastEvents_{};
    uint64_t longLines_ = 0;
    uint64_t firstLongLine_ = 0;
};

}  // namespace klv::calc
