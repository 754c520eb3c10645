// The sample installation laid down on a set-up day and priced as the batch program has it priced
// (the collector's file handed over, then the pricing library's import), with the period that
// the listing period window proposes collected on request. Laying it down and pricing it are the
// slow part: a test suite keeps one. The test program lends the pricing library its platform
// layer (ENABLE_EXPORTS), so that the library finds the program folder set here.
#pragma once

#include "calc/klvcalc.h"
#include "main/app/dbstrubinding.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/periodproposal.h"
#include "main/core/sample/sampleinstallation.h"
#include "main/core/settings/mainsettings.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/datafolder.h"
#include "testsupport/fixedclock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sampletest {

class PricedSample {
public:
    explicit PricedSample(const klv::DateTime& setUp) : clock(setUp), setUpDay_(setUp.date)
    {
        data.useAsProgram();
        data.ini("MAIN", "Path2DB", data.shared);
        settings.ExeDir = data.bin;
        readMainSettings(klv::IniFile(data.bin + klv::kIniFileName), settings, 0);
        klv::DbstruTableChecks checks;
        outcome = klv::installSample(checks, settings, KLV_SOURCE_DIR "/sample", setUp.date);
        // The batch program's hand-over of the collector's file, then its import.
        std::filesystem::rename(outcome.collectionFolder + klv::kSampleRawFile, outcome.collectionFolder + "tele.wrk");
        priced = TextImp(false, nullptr, 1);
    }

    const std::string& shared() const { return data.shared; }
    const std::string& site() const { return settings.SiteDataPath; }

    // The collected period as the listing period window proposes and collects it (the incoming
    // calls with it).
    klv::lists::CollectionResult collectProposedPeriod() const
    {
        klv::Database sharedDb(shared()), siteDb(site());
        const auto profile = klv::lists::findProfile(sharedDb, "Default");
        EXPECT_TRUE(profile);
        const klv::lists::ProposedPeriod period = klv::lists::proposedPeriod(*profile, siteDb, setUpDay_);
        klv::lists::CollectionRequest r;
        r.siteFolder = site();
        r.sharedFolder = shared();
        r.profileName = "Default";
        r.start = period.start;
        r.end = period.end;
        r.windowEnd = 86399;
        r.incoming = true;
        klv::DbstruTableChecks checks;
        return klv::lists::PeriodCollector(checks, r).run();
    }

    klv::testing::FixedClock clock;
    klv::testing::DataFolder data;
    klv::MainSettings settings;
    klv::SampleOutcome outcome;
    int priced = 0;  // the calls the import read

private:
    klv::Date setUpDay_;
};

}  // namespace sampletest
