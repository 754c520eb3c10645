/*
 * Builds the two mails the batch program sends on its own and hands them to the outbox: a job's
 * list files, staged under a group, and the log report, added directly. Both pass their addresses
 * through sendableAddresses, which logs each one it rejects. A job mail's recipients come from the
 * shared database in table order. The log report reads event-log rows under the program's name
 * that are newer than the time LogMail last reported, so repeated calls on one LogMail report each
 * row once.
 */
#include "batch/core/mailreports.h"

#include "batch/core/batchtexts.h"
#include "batch/core/mailmessage.h"
#include "common/displaytext.h"
#include "common/fieldtext.h"
#include "common/textreplace.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <filesystem>

namespace klv::batch {

namespace {

// "yyyy.mm.dd hh:mm".
std::string minuteText(const DateTime& when) { return DateTimeToStr(when).substr(0, 16); }

}  // namespace

std::vector<std::string> sendableAddresses(const std::vector<std::string>& addresses, const BatchLog& log)
{
    std::vector<std::string> out;
    for (const std::string& a : addresses) {
        // Kept addresses stay in input order; a rejected one goes through oneLine first, so a line
        // break in it cannot split the log line.
        if (isMailAddress(a))
            out.push_back(a);
        else
            log.BatLog("-  Hibás e-mail cím kihagyva: " + oneLine(a));
    }
    return out;
}

std::string jobMailBody(const std::string& description, const DateTime& dts, const DateTime& dte,
                        const std::vector<std::string>& files, const std::optional<Date>& madeUpFor)
{
    std::string names;
    for (const std::string& f : files) {
        if (!names.empty())
            names += ", ";
        names += "<< " + std::filesystem::path(f).filename().string() + " >>";
    }
    return "Kalvora automatikus telefon listák. Lekérdezés elnevezése: " + description + "\r\n\r\n"
        + "Lekérdezés kezdete: " + minuteText(dts) + "\r\n" + "Lekérdezés vége   : " + minuteText(dte) + "\r\n\r\n"
        + (madeUpFor ? ReplaceAllStr(kMadeUpRun, "%1", DateToStr(*madeUpFor)) + "\r\n\r\n" : "")
        + "Csatolt állományok: " + names;
}

std::string logMailBody(const std::string& installationId, const DateTime& now, const std::vector<LogRow>& rows)
{
    std::string body = installationId + "\r\n" + "Kalvora felügyeleti rendszer jelentés: " + DateTimeToStr(now)
        + "\r\n\r\n" + "Dátum                         Esemény" + "\r\n";
    for (const LogRow& r : rows) {
        body += padRight(DateTimeToStr(r.when), 30) + r.event + "\r\n";
    }
    return body;
}

int QueueJobMail(Outbox& outbox, const std::string& group, const std::string& sharedDataPath, const BatchJob& job,
                 const std::vector<std::string>& files, const BatchLog& log)
{
    // Without files there is no mail and the count is 0, even when the job has recipients; the
    // database is not opened.
    if (files.empty())
        return 0;
    // Every file is checked before the database is read, so a single missing file means nothing is
    // staged.
    for (const std::string& f : files)
        if (!paths::fileExists(f))
            throw FileError("A csatolandó állomány nem létezik: " + f);
    std::vector<std::string> recipients;
    {
        // The database lives only in this block, so it is closed before the outbox is touched.
        Database shared(sharedDataPath);
        Statement st = shared.prepare(R"(SELECT "MAIL_ADDR" FROM "BATMAILS.DB" WHERE "MAIL_ID" = :id ORDER BY rowid)");
        st.bind("id", job.id);
        while (st.next()) {
            std::string address = st.field(0).text();
            // Only leading blanks are cut. An all-blank address is skipped and not counted;
            // trailing blanks remain, and isMailAddress then rejects the address.
            const size_t first = address.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            recipients.push_back(address.substr(first));
        }
    }
    // The count is taken before filtering, so a job whose two addresses are both invalid returns 2
    // and stages nothing.
    const int count = static_cast<int>(recipients.size());
    recipients = sendableAddresses(recipients, log);
    if (recipients.empty())
        return count;
    OutboxMail mail(MailKind::Job, recipients, "Kalvora report: " + job.description,
                    jobMailBody(job.description, job.dts, job.dte, files, job.madeUpFor));
    mail.jobId = job.id;
    for (const std::string& f : files)
        mail.attachments.push_back(OutboxFile{{}, f});
    std::vector<OutboxMail> mails;
    mails.push_back(std::move(mail));
    // stage takes a list; here it holds only this one mail for the group.
    outbox.stage(group, std::move(mails));
    return count;
}

LogMail::LogMail(std::string sharedDataPath, std::string programName)
    : shared_(std::move(sharedDataPath)), program_(std::move(programName))
{
}

void LogMail::MailLogReport(Outbox& outbox, const std::vector<std::string>& adminAddresses, const std::string& subject,
                            const std::string& installationId, const DateTime& now, const BatchLog& log)
{
    const std::vector<std::string> recipients = sendableAddresses(adminAddresses, log);
    std::vector<LogRow> rows;
    {
        Database shared(shared_);
        // An invalid lastReported_ marks the first report, which takes rows from the start of
        // today with >=; later reports use >, so the row last reported is not sent again.
        const bool first = !lastReported_.isValid();
        Statement st = shared.prepare(
            first ? R"(SELECT "DT", "EVT" FROM "log.db" WHERE "USR" = :usr AND "DT" >= :since ORDER BY "DT", rowid)"
                  : R"(SELECT "DT", "EVT" FROM "log.db" WHERE "USR" = :usr AND "DT" > :since ORDER BY "DT", rowid)");
        st.bind("usr", program_);
        // On the first report the bound time is now's date with a default Time.
        st.bind("since", first ? DateTime{now.date, Time{}} : lastReported_);
        while (st.next())
            rows.push_back({st.field(0).dateTime().value_or(DateTime{}), st.field(1).text()});
    }
    // With no sendable address nothing goes out, but the rows still count as reported, so a later
    // mail does not gather them again.
    if (recipients.empty()) {
        if (!rows.empty())
            lastReported_ = rows.back().when;
        return;
    }
    // The mail goes out even when no row is new, carrying only its heading lines.
    outbox.add(OutboxMail(MailKind::Log, recipients, subject, logMailBody(installationId, now, rows)));
    // Reported once the mail is in the outbox: a mail that could not be kept reports them again.
    if (!rows.empty())
        lastReported_ = rows.back().when;
}

}  // namespace klv::batch
