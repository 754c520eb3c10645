#include "batch/core/mailreports.h"

#include "batch/core/mailmessage.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

namespace klv::batch {

std::vector<std::string> sendableAddresses(const std::vector<std::string>& addresses, const BatchLog& log)
{
    std::vector<std::string> out;
    for (const std::string& a : addresses) {
        if (isMailAddress(a))
            out.push_back(a);
        else
            log.BatLog("-  Hibás e-mail cím kihagyva: " + oneLine(a));
    }
    return out;
}

int QueueJobMail(MailQueue& queue, const std::string& sharedDataPath, const BatchJob& job,
                 const std::vector<std::string>& files, const BatchLog& log)
{
    if (files.empty())
        return 0;
    for (const std::string& f : files)
        if (!paths::fileExists(f))
            throw FileError("A csatolandó állomány nem létezik: " + f);
    std::vector<std::string> recipients;
    {
        Database shared(sharedDataPath);
        Statement st = shared.prepare(R"(SELECT "MAIL_ADDR" FROM "BATMAILS.DB" WHERE "MAIL_ID" = :id ORDER BY rowid)");
        st.bind("id", job.id);
        while (st.next()) {
            std::string address = st.field(0).text();
            const size_t first = address.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            recipients.push_back(address.substr(first));
        }
    }
    const int count = static_cast<int>(recipients.size());
    recipients = sendableAddresses(recipients, log);
    if (recipients.empty())
        return count;
    MailEntry e;
    e.recipients = std::move(recipients);
    e.subject = "Kalvora report: " + job.description;
    e.body = jobMailBody(job.description, job.dts, job.dte, files, job.madeUpFor);
    e.attachments = files;
    e.jobId = job.id;
    queue.add(std::move(e));
    return count;
}

LogMail::LogMail(std::string sharedDataPath, std::string programName)
    : shared_(std::move(sharedDataPath)), program_(std::move(programName))
{
}

void LogMail::MailLogReport(MailQueue& queue, const std::vector<std::string>& adminAddresses,
                            const std::string& subject, const std::string& installationId, const DateTime& now,
                            const BatchLog& log)
{
    const std::vector<std::string> recipients = sendableAddresses(adminAddresses, log);
    std::vector<LogRow> rows;
    {
        Database shared(shared_);
        const bool first = !lastReported_.isValid();
        Statement st = shared.prepare(
            first ? R"(SELECT "DT", "EVT" FROM "log.db" WHERE "USR" = :usr AND "DT" >= :since ORDER BY "DT", rowid)"
                  : R"(SELECT "DT", "EVT" FROM "log.db" WHERE "USR" = :usr AND "DT" > :since ORDER BY "DT", rowid)");
        st.bind("usr", program_);
        st.bind("since", first ? DateTime{now.date, Time{}} : lastReported_);
        while (st.next())
            rows.push_back({st.field(0).dateTime().value_or(DateTime{}), st.field(1).text()});
    }
    if (!rows.empty())
        lastReported_ = rows.back().when;
    if (recipients.empty())
        return;
    MailEntry e;
    e.recipients = recipients;
    e.subject = subject;
    e.body = logMailBody(installationId, now, rows);
    queue.add(std::move(e));
}

}  // namespace klv::batch
