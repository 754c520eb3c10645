/*
 * Keeps queued mails in a deque in the order they were added, each with an id from a counter that
 * only grows, so ids rise along the deque and firstFrom can walk it from the front. Every lookup
 * by id, due time, attachment path or job is a linear scan over all entries. The free functions
 * split a recipient text into addresses and build the CR LF bodies of the job mail and the log
 * mail.
 */
#include "batch/core/mailqueue.h"

#include "common/displaytext.h"
#include "common/fieldtext.h"

#include <algorithm>
#include <filesystem>

namespace klv::batch {

namespace {

// "yyyy.mm.dd hh:mm".
std::string minuteText(const DateTime& when) { return DateTimeToStr(when).substr(0, 16); }

}  // namespace

int64_t MailQueue::add(MailEntry entry)
{
    // Ids start at 1 and are never reused, even after remove, so an id a caller holds finds its
    // own entry or nothing; add, add, remove(1), add gives ids 1, 2, 3.
    entry.id = nextId_++;
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

const MailEntry* MailQueue::firstFrom(int64_t fromId) const
{
    // Entries sit in id order, so the first hit is the lowest id not below fromId; a fromId of 0
    // or 1 returns the front entry.
    for (const MailEntry& e : entries_)
        if (e.id >= fromId)
            return &e;
    return nullptr;
}

MailEntry* MailQueue::find(int64_t id)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const MailEntry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

bool MailQueue::anyDue(int64_t nowMs) const
{
    // notBeforeMs defaults to 0, so a fresh entry is due at once for any nowMs of zero or more.
    return std::any_of(entries_.begin(), entries_.end(), [&](const MailEntry& e) { return e.notBeforeMs <= nowMs; });
}

bool MailQueue::attaches(const std::string& file) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const MailEntry& e) {
        // Paths are compared as whole strings, so the same file written another way does not
        // match.
        return std::find(e.attachments.begin(), e.attachments.end(), file) != e.attachments.end();
    });
}

bool MailQueue::remove(int64_t id)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const MailEntry& e) { return e.id == id; });
    if (it == entries_.end())
        return false;
    // Erasing anywhere but at either end of a deque invalidates pointers to the other entries, so
    // pointers from find or firstFrom must be looked up again afterwards.
    entries_.erase(it);
    return true;
}

bool MailQueue::holdsJob(int jobId) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const MailEntry& e) { return e.jobId == jobId; });
}

std::vector<std::string> splitRecipientLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    // Running while at <= size reads a last line that has no line end. CR LF leaves an empty line
    // between the two, which the blank check drops: "a@x\r\nb@y" gives "a@x", "", "b@y", and only
    // the two addresses are kept.
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const size_t last = line.find_last_not_of(" \t");
            out.push_back(line.substr(first, last - first + 1));
        }
        // After the last line the index passes the text's size and the loop ends.
        at = end + 1;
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
        // Only the file name is shown, each in << >>, joined by ", "; an empty list leaves names
        // empty.
        names += "<< " + std::filesystem::path(f).filename().string() + " >>";
    }
    // minuteText keeps the first 16 characters of DateTimeToStr, so seconds are dropped. The
    // made-up-run paragraph appears only when madeUpFor holds a date.
    return "Kalvora automatikus telefon listák. Lekérdezés elnevezése: " + description + "\r\n\r\n"
        + "Lekérdezés kezdete: " + minuteText(dts) + "\r\n" + "Lekérdezés vége   : " + minuteText(dte) + "\r\n\r\n"
        + (madeUpFor ? "Pótolt futás: a lista " + DateToStr(*madeUpFor) + " napján volt esedékes.\r\n\r\n" : "")
        + "Csatolt állományok: " + names;
}

std::string logMailBody(const std::string& installationId, const DateTime& now, const std::vector<LogRow>& rows)
{
    std::string body = installationId + "\r\n" + "Kalvora felügyeleti rendszer jelentés: " + DateTimeToStr(now)
        + "\r\n\r\n" + "Dátum                         Esemény" + "\r\n";
    for (const LogRow& r : rows) {
        // The date text is filled to 30 characters so every event starts in the same column.
        body += padRight(DateTimeToStr(r.when), 30) + r.event + "\r\n";
    }
    return body;
}

}  // namespace klv::batch
