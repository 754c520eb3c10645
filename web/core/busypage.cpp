// busy.html: the call-density picture of the session's last query, drawn from its detail
// result, with the counts as a workbook.

#include "common/displaytext.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "web/core/busypicture.h"
#include "web/core/pages.h"
#include "web/core/querysql.h"
#include "web/core/workbooks.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <stdexcept>

namespace klv::web {

// Answers a wait page while the session's query still runs, and sends the user home when no result
// may be shown. Otherwise it writes the picture and, for a period of at most 31 days, the workbook
// into the session's tmp folder, then fills busy.html with links to both.
PageResult ShowBusyPage(PageContext& ctx)
{
    const std::string typed = ctx.query("resolution");
    // A blank or non-numeric resolution falls back to 300 seconds per slot, which is 288 slots a
    // day; a number outside 60..86400 is refused below, after the session check.
    const int resolution = wholeNumber(typed).value_or(300);
    if (!ctx.session)
        return PageResult::Timeout;
    if (resolution < 60 || resolution > 86400)
        throw std::invalid_argument("Érvénytelen felbontás: " + typed);
    Session& s = *ctx.session;
    if (s.busy) {
        PageTags tags;
        tags.text("STAT", s.statusText.load()).text("RT", std::to_string(s.query.reportType));
        ctx.answerTemplate("qrywait.html", std::move(tags));
        return PageResult::Answered;
    }
    if (!s.query.resultOpen || !mayShowResult(ctx))
        return PageResult::Home;

    const Date first = s.query.fromDate;
    // The difference of the day numbers, so a period from day 100 to day 130 gives 30. Calls are
    // counted only when it is at most 31; otherwise counts stays empty and the picture shows its
    // error text in place of the chart.
    const int64_t span = s.query.toDate.dayNumber() - first.dayNumber();
    std::optional<DensityCounts> counts;
    if (span <= kDensityDays) {
        counts.emplace(first, resolution);
        const StorePool::Lease work = ctx.store(s.workFolder());
        Statement st = work->prepare("SELECT \"DDATE\", \"START\", \"DUR\" FROM " + quoteIdent(detailTableOf(s.id)));
        // Rows whose DDATE is not a date are skipped. Every 4096th row (4096, 8192, …) calls step,
        // so a long detail table can still be stopped between rows.
        for (int64_t row = 1; st.next(); ++row) {
            if (const auto date = st.field(0).date())
                counts->add({*date, st.field(1).integer(), st.field(2).integer()});
            if (row % 4096 == 0)
                ctx.step(0);
        }
    }
    const std::string tmp = paths::joinPath(s.docDir, "tmp");
    if (const FsResult made = paths::ensureFolder(tmp); !made)
        throw std::runtime_error(made.error);
    const std::string pictureName = "busy" + s.id + ".png";
    // Made in memory and written whole through the opener: a link laid at the picture's name is
    // replaced, never written through.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    if (!densityPicture(counts ? &*counts : nullptr, first).save(&png, "PNG"))
        throw std::runtime_error("A kép nem menthető: " + paths::joinPath(tmp, pictureName));
    const QByteArray& bytes = png.data();
    if (const FsResult written = writeFileAtomic(
            paths::joinPath(tmp, pictureName), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        !written)
        throw std::runtime_error("A kép nem menthető: " + written.error);

    const std::string workbookName = "busy" + s.id + ".xls";
    std::error_code ignored;  // a workbook of an earlier picture that is no longer there
    // Without counts, a workbook left under the same name by an earlier call is removed, and
    // XLSNAME and XLSLINK go out empty, so the page offers no stale counts.
    if (counts)
        writeDensityWorkbook(paths::joinPath(tmp, workbookName), *counts, first);
    else
        std::filesystem::remove(paths::joinPath(tmp, workbookName), ignored);
    PageTags tags;
    // Both links carry the session id as sessid, alongside the session id in the file names.
    tags.text("BMPNAME", "tmp/" + pictureName + "?sessid=" + s.id);
    const std::string workbookLink = counts ? "tmp/" + workbookName + "?sessid=" + s.id : "";
    tags.text("XLSNAME", workbookLink);
    tags.markup("XLSLINK", counts ? "<a href=\"" + workbookLink + "\" id=\"busyxls\">Munkafüzet</a>" : "");
    tags.text("RT", std::to_string(s.query.reportType));
    tags.text("FROMTIME", DateToStr(s.query.fromDate));
    tags.text("TOTIME", DateToStr(s.query.toDate));
    ctx.answerTemplate("busy.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

}  // namespace klv::web
