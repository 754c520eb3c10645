#pragma once
// A mail as the SMTP dialogue sends it: headers on one line each, the text and the attached
// files in MIME parts. Header values never carry a line break: a job's description or an
// address typed by a user (also on the web) must not add headers or commands of its own.

#include "common/datetime.h"

#include <string>
#include <string_view>
#include <vector>

namespace klv::batch {

// The text on one line: every CR and LF becomes a blank.
std::string oneLine(std::string_view text);

// Addresses (or other texts) for a log line: each on one line, joined by ", ".
std::string addressList(const std::vector<std::string>& addresses);

// An address the dialogue may send: local part "@" domain, no blanks, control characters,
// angle brackets, quotes or commas, at most 254 bytes.
bool isMailAddress(std::string_view address);

struct MailHeaders {
    std::string from;             // "From", "Sender" and the envelope sender
    std::string replyTo;          // "Reply-To" and "Return-Path"; empty: none
    std::vector<std::string> to;  // "To", joined by ", "
    std::string subject;
};

// The whole message: headers, then the text as a UTF-8 plain-text part and each file as an
// attachment (base64). Lines end in CR LF. Throws FileError when a file cannot be read.
std::string buildMessage(const MailHeaders& headers, const std::string& body,
                         const std::vector<std::string>& attachments, const DateTime& now);

// RFC 2047 encoded word for a header value that is not plain ASCII; ASCII stays as it is.
std::string encodeHeaderText(const std::string& text);

// Quoted-printable text with CR LF line ends and soft breaks before 76 characters.
std::string quotedPrintable(std::string_view text);

}  // namespace klv::batch
