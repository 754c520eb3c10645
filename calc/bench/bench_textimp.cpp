// TextImp end to end on a generated tele.wrk of 100,000 fixed-position records: reading into the
// private work table, pricing over a tariff model of about 1,000 dialling codes, filing into the
// monthly tables and keeping the file as tele.bak. Prints calls per second and the peak memory of
// the process during the import.

#include "calc/import/telesis.h"
#include "calc/import/textimp.h"
#include "calc/rawfilerecord.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/processmemory.h"
#include "testsupport/tempfolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using klv::testing::resetPeak;
using klv::testing::statusKb;

constexpr int kCalls = 100'000;

// Columns of the generated records: kind, extension, date, time, duration, number, port,
// direction.
std::string record(std::mt19937& rng)
{
    auto r = [&rng](unsigned below) { return static_cast<unsigned>(rng() % below); };
    const bool incoming = r(10) == 0;
    const std::string called =
        (r(10) == 0 ? "00" : "06") + std::to_string(100 + r(900)) + std::to_string(100000 + r(900000));
    char line[96];
    std::snprintf(line, sizeof line, "C%-4u 2403%02u %02u%02u%02u 00%02u%02u %-16s %u %c", 100 + r(300), 1 + r(31),
                  r(24), r(60), r(60), r(15), r(60), called.c_str(), 1 + r(9), incoming ? 'I' : ' ');
    return line;
}

const std::string& teleWrk()
{
    static const std::string bytes = [] {
        std::mt19937 rng(11);
        std::string all;
        all.reserve(kCalls * 64);
        all += "header of the collector\r\n";
        for (int i = 0; i < kCalls; ++i)
            all += record(rng) + "\r\n";
        return all;
    }();
    return bytes;
}

class Installation {
public:
    Installation()
    {
        bin_ = temp_.sub("bin");
        shared_ = temp_.sub("_data");
        site_ = temp_.sub("_data/site1");
        collection_ = temp_.sub("route/site1");
        klv::IniFile ini(bin_ + "Kalvora.ini");
        ini.writeString("MAIN", "Path2DB", shared_);
        ini.writeString("CALC", "Monitor", "0");
        const char* C = shared_.c_str();
        const char* S = site_.c_str();
        for (auto check : {CHKDB_SYSDBF, CHKDB_LOGDB, CHKDB_KOZP, CHKDB_IMPTAB, CHKDB_SZOLGDB, CHKDB_CSOMDB,
                           CHKDB_KODOKDB, CHKDB_HELYNEVDB})
            check(C);
        for (auto check : {CHKDB_MELLEK, CHKDB_PIN, CHKDB_PABX, CHKDB_ACCOUNT, CHKDB_UGYFEL})
            check(S);
        CHKDB_CSOPORT(S, "Telephely", 1);
        CHKDB_COGRP(S, "Telephely", "061", 1);

        klv::Database shared(shared_);
        klv::Transaction tx(shared);
        shared.exec(klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        shared.exec("INSERT INTO \"user.db\" (Name, Afa) VALUES ('Bench', 27)");
        shared.execute("INSERT INTO \"sys.dbf\" (SysName, Dir, Nod, TIPUS, ONLINE, ROUTE, DefMelImpd, DefPinImpd, "
                       "DefAccImpd, DefCoMaxt, DefKorz, DefSzolg, V24, Sys_ID) VALUES ('Bench', 'site1', '01', 'PBX', "
                       "'0', :route, 1, 1, 1, 100000, '1', 1, 1, 1)",
                       {{"route", temp_.path() + "route/"}});
        shared.exec("INSERT INTO \"kozpont.db\" (Kozpont, ImpTip, Start, IDP1, IDC1, EXTP, EXTL, YYP, MOP, DAP, HOP, "
                    "MIP, SEP, DHOP, DMIP, DSEP, CALLP, CALLL, COP, COL, INCP, Incom) VALUES ('PBX', 1, 1, 1, 'C', 2, "
                    "4, 7, 9, 11, 14, 16, 18, 21, 23, 25, 28, 16, 45, 1, 47, 'I')");
        shared.exec("INSERT INTO \"szolg.db\" (SZ_AZON, SZ_NEV) VALUES (1, 'Alap')");
        auto place = shared.prepare("INSERT INTO \"helynev.db\" (Hely_ID, Hely) VALUES (:id, :hely)");
        auto code = shared.prepare("INSERT INTO \"kodok.db\" (KOD, Hely_ID) VALUES (:kod, :hely)");
        auto choice = shared.prepare("INSERT INTO \"csomag.db\" (Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod, Sp_mod) "
                                     "VALUES (:h, 1, :h, :pr, 1)");
        for (int h = 1; h <= 100; ++h) {
            place.bind("id", h).bind("hely", "Hely " + std::to_string(h)).run();
            choice.bind("h", h).bind("pr", std::to_string(1 + h % 10)).run();
        }
        for (int i = 100; i <= 999; ++i)
            code.bind("kod", "06" + std::to_string(i)).bind("hely", 1 + i % 100).run();
        for (int i = 10; i <= 99; ++i)
            code.bind("kod", "00" + std::to_string(i)).bind("hely", 1 + i % 100).run();
        auto tariff = shared.prepare(
            "INSERT INTO \"tblDij.db\" (Szolg_ID, Pr_ID, VALID, ID, Kedv, Egyseghossz, ZONAK, I0, I1, A0, A1, IMOD, "
            "ELSO_IMP, DIJCSOP) VALUES (1, :n, '3000-01-01', :id, 0, 60, :z, 1.5, 2.25, 0.5, 1, 0, 0, 1)");
        const std::string zones = std::string(7, '0') + std::string(11, '1') + std::string(30, '0');
        for (int t = 1; t <= 10; ++t)
            tariff.bind("n", t).bind("id", "B" + std::to_string(t)).bind("z", zones).run();
        tx.commit();
    }

    void prepare()
    {
        if (std::filesystem::exists(site_ + "DAT/")) {
            klv::Database dat(site_ + "DAT/");
            for (const auto& t : dat.listTables("T*"))
                dat.dropTable(t);
            // The same file again is a new file to the import, not one filed already.
            dat.dropTable(klv::calc::kRawFileTable);
        }
        klv::writeFileAtomic(collection_ + "tele.wrk", teleWrk());
    }

    int import()
    {
        klv::calc::TextImpRequest r;
        r.sysId = 1;
        r.programFolder = bin_;
        return klv::calc::TextImp(r);
    }

private:
    klv::testing::TempFolder temp_;
    std::string bin_, shared_, site_, collection_;
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

std::vector<double> gSeconds;
long gRssBeforeKb = 0, gPeakKb = 0;
int gImported = 0;

void BM_TextImp(benchmark::State& state)
{
    Installation& inst = installation();
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare();
        resetPeak();
        gRssBeforeKb = statusKb("VmRSS");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        gImported = inst.import();
        gSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        gPeakKb = std::max(gPeakKb, statusKb("VmHWM"));
        if (gImported != kCalls)
            state.SkipWithError("not every call was imported");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TextImp)->Unit(benchmark::kMillisecond)->Iterations(3);

// The TELESIS preparation of 100,000 lines that all wait: PIN lines, call parts, and calls that
// look for a PIN line that is not there. The waiting list is indexed, so this stays linear.
void BM_TelesisPreparation(benchmark::State& state)
{
    std::vector<klv::calc::telesis::Line> lines;
    for (int i = 0; i < kCalls; ++i) {
        char text[128];
        const int ext = 100 + i % 900;
        if (i % 3 == 0)  // a PIN line
            std::snprintf(text, sizeof text, "A 20240305 PinLn %-60s7%03d4444321", "", ext);
        else if (i % 3 == 1)  // a part that waits for its partner
            std::snprintf(text, sizeof text, "A 20240305 Part%-80sC%03d", "", i % 1000);
        else  // a call that asks for the PIN of an extension nobody has
            std::snprintf(text, sizeof text, "A 20240305 Call  %8s%03d%-62s*", "", 2000 + i % 900, "");
        std::string line = text;
        line.resize(110, ' ');
        lines.push_back(klv::calc::telesis::fromUtf8(line));
    }
    for (auto _ : state) {
        klv::calc::TelesisPreparation prep(klv::calc::TelesisSettings{}, {});
        std::vector<klv::calc::telesis::Line> out;
        for (const auto& l : lines)
            prep.process(l, out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_TelesisPreparation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gSeconds.empty()) {
        const double best = *std::min_element(gSeconds.begin(), gSeconds.end());
        std::printf("\nTextImp of %d fixed-position records: %d calls filed, best %.2f s, %.0f calls/s\n", kCalls,
                    gImported, best, kCalls / best);
        std::printf("resident memory before the import %ld kB, peak during it %ld kB\n", gRssBeforeKb, gPeakKb);
    }
    return 0;
}
