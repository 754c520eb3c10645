// The result page query.html: the wait page while the query runs, then the four-line summary
// and one page of the detail result, with links to the workbooks and the call-density picture.

#include "common/displaytext.h"
#include "web/core/htmltext.h"
#include "web/core/pages.h"
#include "web/core/querysql.h"
#include "web/core/resultcolumns.h"
#include "web/core/unitlists.h"

#include <algorithm>
#include <climits>

namespace klv::web {

namespace {

// Builds the image tag and wraps it in a link only when href is non-empty. The first and last
// pages pass "" so that their null arrow shows but cannot be clicked.
std::string arrow(const std::string& href, const char* image, const char* text)
{
    const std::string img = std::string("<img src=\"images/") + image + "\" alt=\"" + text + "\">";
    return href.empty() ? img : "<a href=\"" + href + "\">" + img + "</a>";
}

std::string outputLinks(const Session& s, const std::string& rtValue)
{
    // Neither workbook nor picture was asked for: nothing is written, not even an empty div.
    if (!s.query.wantXls && !s.query.wantGraph)
        return {};
    std::string out = "<div id=\"excel\">";
    // Every link carries sessid because the static-file server serves a tmp name only when it is
    // one of the requesting session's outputNames.
    if (s.query.wantXls)
        out += "<a href=\"tmp/sum" + s.id + ".xls?sessid=" + s.id
            + "\"><img src=\"images/xlssum.png\" "
              "alt=\"Összegzés\"></a> <a href=\"tmp/det"
            + s.id + ".xls?sessid=" + s.id
            + "\"><img "
              "src=\"images/xlsdet.png\" alt=\"Részletezés\"></a> ";
    if (s.query.wantGraph)
        out += "<a href=\"busy.html?sessid=" + s.id + "&amp;rt=" + rtValue
            + "\"><img src=\"images/graph.png\" "
              "alt=\"Graph\"></a>";
    return out + "</div>";
}

std::string cell(const std::string& text, bool right)
{
    // The text goes through htmlForm. Numeric columns take the right-aligned class "r" and the
    // rest "l".
    return std::string(right ? "<td class=\"r\">" : "<td class=\"l\">") + htmlForm(text) + "</td>";
}

// The digits of the numbers from..to written one after the other.
size_t digitsOf(int64_t from, int64_t to)
{
    size_t digits = 0;
    // Counts by decimal width band, with low the first number of each band. For 1..12: band 1..9
    // adds 9, band 10..99 adds (12-10+1)*2 = 6, then low=100 > 12 ends the loop, giving 15. A
    // range with to < 1 or from > to adds nothing.
    for (int64_t low = 1, width = 1; low <= to; low *= 10, ++width) {
        const int64_t high = low * 10 - 1;
        const int64_t a = std::max(from, low), b = std::min(to, high);
        if (a <= b)
            digits += static_cast<size_t>((b - a + 1) * width);
    }
    return digits;
}

// The most bytes the result page takes, known before it is built from what the detail rows up to
// its first and its last row show (kept when the result was made): the server takes its room now,
// or has the page wait for it, before any of its work and without reading the page's rows.
void expectPage(PageContext& ctx, Database& db, const PageTags& tags, size_t shownColumns, size_t headBytes,
                int64_t offset, int64_t rows)
{
    const auto text = loadTemplate(ctx.config.templateDir, "query.html");
    // Without the template there is nothing to measure, so no room is asked for.
    if (!text)
        return;
    const Session& s = *ctx.session;
    const std::string detail = detailTableOf(s.id);
    // shownUpTo is cumulative, so its difference at the two ends covers just rows
    // offset+1..offset+rows. A page with no rows skips both lookups.
    const int64_t shown = rows > 0 ? shownUpTo(db, detail, offset + rows) - shownUpTo(db, detail, offset) : 0;
    // SUMVAL is bounded by the widest money text among zero, each summary value and their total,
    // which the fifth line shows.
    size_t money = moneyText(0).size();
    double total = 0;
    for (const SummaryRow& r : s.query.summary) {
        money = std::max(money, moneyText(r.value).size());
        total += r.value;
    }
    money = std::max(money, moneyText(total).size());
    // A cell: its opening and closing marks around the value; a row also its number.
    constexpr size_t kCellMarks = 19;
    constexpr size_t kSummaryTag = 256;
    BlockBounds bounds;
    // The block has five rows: up to four summary lines and the total line. STYLE 8 fits
    // "stResult" and "stTitle".
    bounds["QUERYSUM"] = {5,
                          {{"SUMLABEL", kSummaryTag},
                           {"SUMCNT", kSummaryTag},
                           {"SUMDUR", kSummaryTag},
                           {"SUMVAL", 6 * money},
                           {"STYLE", 8}},
                          0};
    // The header row is built before this call, so its exact size is the bound.
    bounds["RESULTHEAD"] = {1, {{"RESULT_HEAD_ROW", headBytes}}, 0};
    // Each detail row has a number cell plus one cell per shown column, and STYLE 6 fits "stEven"
    // and "stOdd". The added text is the rows' shown bytes plus the row-number digits, e.g. offset
    // 25 and 25 rows gives numbers 26..50, which is 50 digits.
    bounds["RESULTQRY"] = {rows,
                           {{"RESULT_ROW", kCellMarks + shownColumns * kCellMarks}, {"STYLE", 6}},
                           static_cast<size_t>(std::max<int64_t>(0, shown)) + digitsOf(offset + 1, offset + rows)};
    // SESSID and TOKEN are counted too, though the caller's tags do not hold them.
    PageTags all = tags;
    all.text("SESSID", s.id).text("TOKEN", s.token);
    ctx.expect(filledBytesBound(*text, all, bounds));
}

}  // namespace

PageResult ShowQueryPage(PageContext& ctx)
{
    // rt reaches the page and its links only as a parsed whole number, or "0" when it is missing
    // or not a number.
    const auto rtNumber = wholeNumber(ctx.query("rt"));
    const std::string rtValue = rtNumber ? std::to_string(*rtNumber) : "0";
    if (!ctx.session)
        return PageResult::Timeout;
    Session& s = *ctx.session;
    // While the worker runs, the wait page shows the step it is at. The result fields are not
    // read.
    if (s.busy) {
        PageTags tags;
        tags.text("STAT", s.statusText.load()).text("RT", rtValue);
        ctx.answerTemplate("qrywait.html", std::move(tags));
        return PageResult::Answered;
    }
    if (s.query.failed) {
        // A query that broke off says so once; the user may then query again.
        s.query.failed = false;
        s.query.pending = false;
        PageTags tags;
        tags.text("RT", rtValue);
        ctx.answerTemplate("qryerror.html", std::move(tags));
        return PageResult::Answered;
    }
    // The rights are checked again at every showing, so a right withdrawn after the query ran
    // sends the user home.
    if (!s.query.resultOpen || !mayShowResult(ctx))
        return PageResult::Home;

    const int64_t rows = s.query.rows;
    // At least 1, so that the page count below never divides by zero.
    const int64_t perPage = std::max(1, s.rowsPerPage);
    // For example, 60 rows at 25 a page gives 3 pages (1..25, 26..50, 51..60), and 0 rows still
    // gives one page.
    const int64_t maxPage = rows / perPage + 1;
    // A missing or non-numeric Page reads as 0 and is clamped to 1. Pages past the last are
    // clamped to maxPage.
    const int64_t page = std::clamp<int64_t>(wholeNumber(ctx.query("Page")).value_or(0), 1, maxPage);
    const int64_t offset = (page - 1) * perPage;
    const std::string base = "query.html?sessid=" + s.id + "&amp;Page=";
    const std::string rtLink = "&amp;rt=" + rtValue;

    PageTags tags;
    tags.text("RT", rtValue);
    tags.text("REPTYPE", rtNumber ? reportTitle(*rtNumber) : "");
    tags.markup("SESSXLS", outputLinks(s, rtValue));
    tags.text("FROMTIME", DateToStr(s.query.fromDate));
    tags.text("TOTIME", DateToStr(s.query.toDate));
    tags.markup("LINKLEFT",
                page <= 1 ? arrow("", "arrownull.png", "Null")
                          : arrow(base + std::to_string(page - 1) + rtLink, "arrowleft.png", "Previous"));
    tags.markup("LINKRIGHT",
                page >= maxPage ? arrow("", "arrownull.png", "Null")
                                : arrow(base + std::to_string(page + 1) + rtLink, "arrowright.png", "Next"));
    tags.text("PAGE", std::to_string(page));
    tags.text("MAXPAGE", std::to_string(maxPage));

    const int reportType = s.query.reportType;
    std::vector<int> shown;
    // Columns come in the session's chosen order, and only the visible ones are kept.
    for (const int c : columnOrder(s.columnIndex))
        if (s.columnVisible[static_cast<size_t>(c)])
            shown.push_back(c);

    RowBlocks blocks;
    int64_t sumCount = 0, sumDuration = 0;
    double sumValue = 0;
    const std::vector<SummaryRow>& summary = s.query.summary;
    // Called with row 1, 2, … until it returns false. Rows 1 to 4 with a summary line at that
    // index show it and add it to the running totals. Any other row up to 5 shows those totals
    // under "Összesen:", so the totals depend on the rows being asked for in order.
    blocks["QUERYSUM"] = [&](int row, PageTags& t) {
        if (row > 5)
            return false;
        const auto i = static_cast<size_t>(row - 1);
        if (row <= 4 && i < summary.size()) {
            const SummaryRow& r = summary[i];
            t.text("SUMLABEL", r.label).text("SUMCNT", std::to_string(r.count));
            t.markup("SUMDUR", htmlForm(SecondsToHMS(r.duration))).text("SUMVAL", moneyText(r.value));
            t.text("STYLE", "stResult");
            sumCount += r.count;
            sumDuration += r.duration;
            sumValue += r.value;
        } else {
            t.text("SUMLABEL", "Összesen:").text("SUMCNT", std::to_string(sumCount));
            t.markup("SUMDUR", htmlForm(SecondsToHMS(sumDuration))).text("SUMVAL", moneyText(sumValue));
            t.text("STYLE", "stTitle");
        }
        return true;
    };
    std::string head = "<th class=\"r\">#</th>";
    for (const int c : shown)
        head += std::string(numericColumn(c) ? "<th class=\"r\">" : "<th class=\"l\">")
            + htmlEscape(columnLabel(c, reportType)) + "</th>";
    blocks["RESULTHEAD"] = [&](int row, PageTags& t) {
        if (row > 1)
            return false;
        t.markup("RESULT_HEAD_ROW", head);
        return true;
    };

    // The lease keeps the work store open while st, which the RESULTQRY block reads by reference,
    // is stepped inside answerTemplate below.
    const StorePool::Lease work = ctx.store(s.workFolder());
    // Rows on this page, from 0 to perPage. For example, 60 rows on page 3 has offset 50, so 10
    // rows.
    expectPage(ctx, *work, tags, shown.size(), head.size(), offset, std::clamp<int64_t>(rows - offset, 0, perPage));
    // Logged once the page has its room: a page that waited for it is built again.
    ctx.log(s.peer + " : " + std::to_string(rows));
    // The table name goes through quoteIdent. Rows are picked by their Nr after the offset, at
    // most one page of them.
    Statement st = work->prepare("SELECT * FROM " + quoteIdent(detailTableOf(s.id))
                                 + " WHERE \"Nr\" > :offset ORDER BY \"Nr\" LIMIT :rows");
    st.bind("offset", offset).bind("rows", perPage);
    blocks["RESULTQRY"] = [&](int row, PageTags& t) {
        if (!st.next())
            return false;
        // The row number is offset plus the block row, which counts from 1, so page 2 at 25 a page
        // starts at 26.
        std::string cells = "<td class=\"r\">" + std::to_string(offset + row) + "</td>";
        for (const int c : shown)
            cells += cell(displayText(st.field(columnName(c)), c, reportType), numericColumn(c));
        t.markup("RESULT_ROW", cells);
        t.text("STYLE", row % 2 == 1 ? "stEven" : "stOdd");
        return true;
    };
    ctx.answerTemplate("query.html", std::move(tags), blocks);
    // The query counts as pending until its result page has actually been answered.
    s.query.pending = false;
    return PageResult::Answered;
}

}  // namespace klv::web
