// The graphic report's totals: VAT to the cent, gross to whole forints, the rounding between.
#include "main/core/lists/listreport.h"

#include <gtest/gtest.h>

namespace {

using klv::lists::reportTotals;

// Sets only lt, ne and elof of a ListInfo; every other field keeps its default, so the totals
// below depend on these three and the rate alone.
klv::lists::ListInfo list(const char* lt, double ne, double elof)
{
    klv::lists::ListInfo i;
    i.lt = lt;
    i.ne = ne;
    i.elof = elof;
    return i;
}

TEST(ListReport, TotalsRoundVatToTheCentAndGrossToWholeForints)
{
    // 1000 at 20 gives VAT 200 and gross 1200 with no rounding; an "E" list has the fee block: fee
    // 200 from elof, its VAT 40, its gross 240.
    const auto ext = reportTotals(list("E", 1000, 200), 20);
    EXPECT_DOUBLE_EQ(ext.vat, 200);
    EXPECT_DOUBLE_EQ(ext.rounding, 0);
    EXPECT_DOUBLE_EQ(ext.gross, 1200);
    EXPECT_TRUE(ext.feeBlock);
    EXPECT_DOUBLE_EQ(ext.fee, 200);
    EXPECT_DOUBLE_EQ(ext.feeVat, 40);
    EXPECT_DOUBLE_EQ(ext.feeGross, 240);

    // 100.33 at 25 gives VAT 25.0825, kept as 25.08; the exact gross 125.41 becomes 125, so the
    // rounding is -0.41.
    const auto dept = reportTotals(list("D", 100.33, 0), 25);
    EXPECT_DOUBLE_EQ(dept.vat, 25.08);
    EXPECT_DOUBLE_EQ(dept.gross, 125);
    EXPECT_DOUBLE_EQ(dept.rounding, -0.41);
    EXPECT_FALSE(dept.feeBlock);
    EXPECT_TRUE(reportTotals(list("C", 0, 0), 27).feeBlock);
}

}  // namespace
