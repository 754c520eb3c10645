#pragma once
// A shared data folder and a site folder made by the table checks, a program folder with its
// Kalvora.ini, one site with a small tariff model and master data, and helpers to fill the
// work table and run the pricing.

#include "calc/calcprogress.h"
#include "calc/calcsettings.h"
#include "calc/callticket.h"
#include "calc/pricingrun.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "testsupport/datafolder.h"
#include "testsupport/fixedclock.h"
#include "testsupport/tablerows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace calctest {

using klv::testing::exec;
using klv::testing::execAsOlderSite;
using klv::testing::one;
using klv::testing::rows;
using klv::testing::Rows;

struct Call {
    std::string ext = "100";
    klv::Date date{2024, 3, 5};
    int64_t start = 36000;
    int64_t duration = 60;
    std::string called = "0662123456";
    std::string co = "010000000001";
    std::string pin, acc, official, extClass;
    int64_t pulses = 0;
    double netValue = 0;
    std::string nod = "01";
    bool data = false;
    bool incoming = false;
};

// Records the tickets instead of printing them.
struct TicketRecorder : klv::calc::TicketPrinter {
    std::vector<klv::calc::CallTicket> tickets;
    void print(const klv::calc::CallTicket& t) override { tickets.push_back(t); }
};

class CalcFixture : public ::testing::Test, public klv::testing::DataFolder {
protected:
    CalcFixture();

    bool hasTable(const std::string& folder, const std::string& table);

    void siteField(const std::string& column, const klv::Value& value);
    void addWork(const Call& call, const std::string& table = "munka.dbf");

    klv::calc::CalcSettings settings() const;
    // Prices the work table; the monitor lines land in monitorLines.
    bool price(bool newData = true, klv::calc::CalcProgress* progress = nullptr,
               klv::calc::TicketPrinter* printer = nullptr, const std::string& workTable = "munka.dbf");

    std::vector<std::string> calcLog() const;  // lines of klvcalc.log
    std::vector<std::string> messages() const { return notifier.texts(); }

    std::string dat() const { return site + "DAT/"; }

    klv::ScriptedNotifier notifier;
    klv::testing::FixedClock clock{klv::DateTime{klv::Date{2024, 6, 1}, klv::Time::fromHms(12, 0, 0)}};
    std::string site = siteFolder("site1");
    std::vector<std::string> monitorLines;
    size_t pricedMemoryLimit = size_t{32} << 20;
};

}  // namespace calctest
