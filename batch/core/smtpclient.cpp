/*
 * Drives an SMTP session as a state machine over one QSslSocket. Each public request sets running_
 * and step_, sends one command line and returns. Replies come in through onReadyRead, which splits
 * the bytes into lines; takeLine gathers continuation lines into one reply and hands it to
 * onReply. onReply either sends the next command of the same request or ends the request with
 * finish, which sets step_ to Idle and emits requestDone. Socket errors and disconnects also end
 * the running request. The caller must wait for requestDone before starting the next request,
 * because step_ and running_ are shared by all of them.
 */
#include "batch/core/smtpclient.h"

#include "batch/core/mailmessage.h"
#include "platform/text/ascii.h"

#include <QMessageAuthenticationCode>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace klv::batch {

namespace {

std::string base64(const std::string& text) { return QByteArray::fromStdString(text).toBase64().toStdString(); }

// Joins the lines with " | " so that a reply of several lines fits on one log line; an empty
// vector gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += (out.empty() ? "" : " | ") + l;
    return out;
}

// Maps Qt socket errors to the program's connection codes. Any other error is added to
// kSmtpSocketError, so its code stays at 10000 and up.
int socketErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kSmtpConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return kSmtpConnectionClosed;
    case QAbstractSocket::HostNotFoundError:
        return kSmtpHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return kSmtpTimedOut;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return kSmtpTlsFailed;
    default:
        return kSmtpSocketError + static_cast<int>(error);
    }
}

}  // namespace

const char* smtpRequestName(SmtpRequest request)
{
    static const char* const kNames[] = {"Connect", "Helo", "MailFrom", "Verify", "RcptTo", "Data",  "Quit",
                                         "Reset",   "Open", "Mail",     "Ehlo",   "Auth",   "Custom"};
    return kNames[static_cast<int>(request)];
}

// Example: "a\r\n.b" gives "a\r\n..b\r\n.\r\n". The dot after the line end is doubled, and because
// the text did not end in CR LF, one is added before the closing dot line.
std::string dotStuffed(const std::string& message)
{
    std::string out;
    out.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    if (!out.empty() && !(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0))
        out += "\r\n";
    return out + ".\r\n";
}

SmtpClient::SmtpClient(QObject* parent) : QObject(parent) {}

SmtpClient::~SmtpClient()
{
    // The signals are cut first so that abort calls none of this client's slots while the client
    // is being destroyed.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

bool SmtpClient::isEncrypted() const { return socket_ && socket_->isEncrypted(); }

void SmtpClient::connectToServer()
{
    // A socket from an earlier session is cut off and then released with deleteLater rather than
    // delete, because this call may come from inside one of that socket's own signals.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = new QSslSocket(this);
    socket_->setPeerVerifyName(QString::fromStdString(server_.host));
    connect(socket_, &QSslSocket::connected, this, [this] {
        connected_ = true;
        emit sessionConnected();
    });
    connect(socket_, &QSslSocket::readyRead, this, &SmtpClient::onReadyRead);
    connect(socket_, &QSslSocket::encrypted, this, &SmtpClient::onEncrypted);
    connect(socket_, &QSslSocket::errorOccurred, this, &SmtpClient::onSocketError);
    connect(socket_, &QSslSocket::disconnected, this, &SmtpClient::onDisconnected);
    connect(socket_, &QSslSocket::bytesWritten, this, [this] { emit progress(); });
    // Qt reads from the connection only as far as this is taken: a server's flood waits in the
    // system's buffers, not in this program's memory.
    socket_->setReadBufferSize(64 * 1024);
    // All per-session state is reset before connecting; the server's greeting (220) then ends the
    // Connect request.
    connected_ = false;
    closing_ = false;
    buffer_.clear();
    replyLines_.clear();
    capabilities_.clear();
    running_ = SmtpRequest::Connect;
    step_ = Step::Greeting;
    socket_->connectToHost(QString::fromStdString(server_.host), static_cast<quint16>(server_.port));
}

void SmtpClient::hello()
{
    running_ = SmtpRequest::Ehlo;
    step_ = Step::Ehlo;
    send("EHLO " + server_.helloName);
}

void SmtpClient::authenticate()
{
    running_ = SmtpRequest::Auth;
    mechanism_ = chooseMechanism();
    // There is no mechanism when auth is None, or when AutoSelect finds none of the four in the
    // capabilities; the request then succeeds with nothing sent. The zero-delay timer keeps
    // requestDone from firing inside this call, and the check drops it if another request has
    // started in the meantime.
    if (mechanism_.empty()) {
        // Nothing to sign in with: the request is done, on the event loop as any other.
        step_ = Step::AuthFinish;
        QTimer::singleShot(0, this, [this] {
            if (step_ == Step::AuthFinish && running_ == SmtpRequest::Auth)
                finish(SmtpRequest::Auth, 0);
        });
        return;
    }
    if (mechanism_ == "PLAIN") {
        step_ = Step::AuthFinish;
        // PLAIN sends the user and the password on one line, each preceded by a NUL byte, so the
        // next reply (235) ends the request.
        send("AUTH PLAIN " + base64(std::string(1, '\0') + server_.user + std::string(1, '\0') + server_.password));
        return;
    }
    // LOGIN answers two 334 prompts, the user and then the password; the CRAM mechanisms answer
    // one challenge.
    step_ = mechanism_ == "LOGIN" ? Step::AuthUser : Step::AuthStart;
    send("AUTH " + mechanism_);
}

void SmtpClient::mail(const SmtpMail& mail)
{
    mail_ = mail;
    running_ = SmtpRequest::Mail;
    nextRecipient_ = 0;
    accepted_ = 0;
    refusalCode_ = 0;
    refusalReply_.clear();
    refused_.clear();
    step_ = Step::MailFrom;
    // A sender that is not a mail address goes out as the null sender <>.
    send("MAIL FROM:<" + (isMailAddress(mail_.sender) ? mail_.sender : std::string()) + ">");
}

void SmtpClient::quit()
{
    running_ = SmtpRequest::Quit;
    step_ = Step::Quit;
    send("QUIT");
}

void SmtpClient::abort()
{
    step_ = Step::Idle;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    // onDisconnected is called directly because the signals were cut. With step_ already Idle it
    // fails no request, and it emits sessionClosed once.
    onDisconnected();
}

void SmtpClient::send(const std::string& line)
{
    // Sending when no socket is connected ends the running request at once as a closed connection.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        finish(running_, kSmtpConnectionClosed);
        return;
    }
    // A command is one line whatever its arguments held.
    socket_->write(QByteArray::fromStdString(oneLine(line) + "\r\n"));
}

std::string SmtpClient::chooseMechanism() const
{
    switch (server_.auth) {
    case SmtpAuth::None:
        return {};
    case SmtpAuth::Plain:
        return "PLAIN";
    case SmtpAuth::Login:
        return "LOGIN";
    case SmtpAuth::CramMd5:
        return "CRAM-MD5";
    case SmtpAuth::CramSha1:
        return "CRAM-SHA1";
    case SmtpAuth::AutoSelect:
        break;
    }
    // AutoSelect takes the strongest of the four that the server lists, checked in this order.
    for (const char* preferred : {"CRAM-SHA1", "CRAM-MD5", "LOGIN", "PLAIN"})
        for (const std::string& c : capabilities_)
            if (c == preferred)
                return preferred;
    return {};
}

void SmtpClient::readCapabilities(const std::vector<std::string>& lines)
{
    capabilities_.clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        // Each line after the first is read past its code and separator, uppercased, with '='
        // turned into a space. For example, "250-AUTH=LOGIN PLAIN" gives AUTH, LOGIN and PLAIN.
        std::string text = asciiUppered(lines[i].size() > 4 ? lines[i].substr(4) : std::string());
        for (char& c : text)
            if (c == '=')
                c = ' ';
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find(' ', at), text.size());
            if (end > at)
                capabilities_.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
}

void SmtpClient::onReadyRead()
{
    emit progress();
    // A chunk at a time, each byte looked at once: a server that sends without end is read at
    // the pace of its bytes, and what is kept is at most one reply.
    char chunk[16384];
    while (socket_ && socket_->state() == QAbstractSocket::ConnectedState && step_ != Step::Handshake) {
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n <= 0)
            return;
        const char* at = chunk;
        const char* const end = chunk + n;
        while (at < end) {
            const auto* eol = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const size_t take = static_cast<size_t>((eol ? eol : end) - at);
            // The bound counts the bytes of the line carried over from earlier chunks plus this
            // piece, without the line end.
            if (buffer_.size() + take > kMostReplyLineBytes) {
                protocolFailure("a kiszolgáló válaszának egy sora hosszabb " + std::to_string(kMostReplyLineBytes)
                                + " bájtnál");
                return;
            }
            buffer_.append(at, take);
            if (!eol)
                break;
            at = eol + 1;
            std::string line;
            line.swap(buffer_);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!takeLine(std::move(line)))
                return;  // the rest of the bytes belong to the TLS handshake, or nobody reads them
        }
    }
}

bool SmtpClient::takeLine(std::string line)
{
    if (replyLines_.size() >= kMostReplyLines) {
        protocolFailure("a kiszolgáló válasza több mint " + std::to_string(kMostReplyLines) + " sorból áll");
        return false;
    }
    // A reply goes on while its lines have '-' after the three-digit code, as in "250-SIZE"; the
    // first line without it closes the reply.
    const bool more = line.size() >= 4 && line[3] == '-';
    replyLines_.push_back(std::move(line));
    if (more)
        return true;
    std::vector<std::string> lines;
    lines.swap(replyLines_);
    const std::string& last = lines.back();
    int code = 0;
    // A last line that does not start with a digit, or whose code reads as 0, is passed on as
    // kSmtpProtocolError.
    if (last.size() >= 3 && std::isdigit(static_cast<unsigned char>(last[0])))
        code = std::atoi(last.substr(0, 3).c_str());
    lastReply_ = joined(lines);
    onReply(code == 0 ? kSmtpProtocolError : code, lines);
    // onReply may have ended the session or begun STARTTLS, so the caller is told whether to go on
    // reading.
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState && step_ != Step::Handshake;
}

void SmtpClient::protocolFailure(const std::string& what)
{
    buffer_.clear();
    replyLines_.clear();
    buffer_.shrink_to_fit();
    lastReply_ = what;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    // The request the reply belonged to fails; the session closes with it.
    const Step was = step_;
    step_ = Step::Idle;
    // requestDone is emitted directly, not through finish, because step_ is already Idle.
    // onDisconnected then emits sessionClosed without failing the request a second time.
    if (was != Step::Idle)
        emit requestDone(running_, kSmtpProtocolError);
    onDisconnected();
}

void SmtpClient::onReply(int code, const std::vector<std::string>& lines)
{
    const bool ok = code >= 200 && code < 400;
    switch (step_) {
    case Step::Idle:
        return;
    case Step::Greeting:
        finish(SmtpRequest::Connect, code == 220 ? 0 : code);
        return;
    case Step::Ehlo:
        if (code != 250) {
            // A server without the extended hello.
            running_ = SmtpRequest::Helo;
            step_ = Step::Helo;
            send("HELO " + server_.helloName);
            return;
        }
        readCapabilities(lines);
        // STARTTLS is taken only when the connection is not yet encrypted and Qt has TLS support;
        // otherwise the hello ends here with the capabilities already read.
        if (!socket_->isEncrypted() && QSslSocket::supportsSsl()
            && std::find(capabilities_.begin(), capabilities_.end(), "STARTTLS") != capabilities_.end()) {
            step_ = Step::StartTls;
            send("STARTTLS");
            return;
        }
        finish(SmtpRequest::Ehlo, 0);
        return;
    case Step::Helo:
        finish(SmtpRequest::Helo, code == 250 ? 0 : code);
        return;
    case Step::StartTls:
        if (code != 220) {
            finish(SmtpRequest::Ehlo, code);
            return;
        }
        // No reply is read while in Handshake. onEncrypted then sends the second EHLO, whose
        // capabilities replace the first ones.
        step_ = Step::Handshake;
        socket_->startClientEncryption();
        return;
    case Step::Handshake:
        return;
    case Step::EhloAgain:
        if (code != 250) {
            finish(SmtpRequest::Ehlo, code);
            return;
        }
        readCapabilities(lines);
        finish(SmtpRequest::Ehlo, 0);
        return;
    case Step::AuthStart: {
        if (code != 334) {
            finish(SmtpRequest::Auth, code);
            return;
        }
        // The text after the code on the 334 line is the base64 challenge. The answer is the user,
        // a space and the HMAC of the challenge keyed by the password in lowercase hex, all
        // encoded in base64.
        const std::string challenge =
            QByteArray::fromBase64(QByteArray::fromStdString(lines.back().size() > 4 ? lines.back().substr(4) : ""))
                .toStdString();
        const auto algorithm = mechanism_ == "CRAM-SHA1" ? QCryptographicHash::Sha1 : QCryptographicHash::Md5;
        const QByteArray digest =
            QMessageAuthenticationCode::hash(QByteArray::fromStdString(challenge),
                                             QByteArray::fromStdString(server_.password), algorithm)
                .toHex();
        step_ = Step::AuthFinish;
        send(base64(server_.user + " " + digest.toStdString()));
        return;
    }
    case Step::AuthUser:
        if (code != 334) {
            finish(SmtpRequest::Auth, code);
            return;
        }
        step_ = Step::AuthPassword;
        send(base64(server_.user));
        return;
    case Step::AuthPassword:
        if (code != 334) {
            finish(SmtpRequest::Auth, code);
            return;
        }
        step_ = Step::AuthFinish;
        send(base64(server_.password));
        return;
    case Step::AuthFinish:
        finish(SmtpRequest::Auth, code == 235 ? 0 : code);
        return;
    case Step::MailFrom:
        // A refused sender is remembered and followed by RSET; the refusal, not the reply to the
        // reset, becomes the request's result.
        if (!ok) {
            refusalCode_ = code;
            refusalReply_ = lastReply_;
            step_ = Step::ResetAfterRefusal;
            send("RSET");
            return;
        }
        sendNextRecipient();
        return;
    case Step::Rcpt:
        if (ok) {
            ++accepted_;
        } else {
            refused_.push_back({mail_.recipients[nextRecipient_ - 1], code, lastReply_});
            refusalCode_ = code;
            refusalReply_ = lastReply_;
        }
        sendNextRecipient();
        return;
    case Step::Data:
        if (code != 354) {
            refusalCode_ = code;
            refusalReply_ = lastReply_;
            step_ = Step::ResetAfterRefusal;
            send("RSET");
            return;
        }
        step_ = Step::Body;
        // The message goes out dot-stuffed and closed by the dot line, and the server's reply to
        // it ends the request.
        socket_->write(QByteArray::fromStdString(dotStuffed(mail_.message)));
        return;
    case Step::Body:
        finish(SmtpRequest::Mail, code == 250 ? 0 : code);
        return;
    case Step::ResetAfterRefusal:
        // lastReply_ is set back to the refusal so that the answer to RSET does not hide it.
        lastReply_ = refusalReply_;
        finish(SmtpRequest::Mail, refusalCode_);
        return;
    case Step::Quit:
        finish(SmtpRequest::Quit, 0);
        if (socket_)
            socket_->disconnectFromHost();
        return;
    }
}

void SmtpClient::sendNextRecipient()
{
    while (nextRecipient_ < mail_.recipients.size()) {
        const std::string& r = mail_.recipients[nextRecipient_++];
        // An address that is not a mail address is refused here with 553 and never sent; the loop
        // moves on to the next recipient.
        if (!isMailAddress(r)) {
            refused_.push_back({oneLine(r), 553, "not a mail address"});
            refusalCode_ = 553;
            refusalReply_ = "553 not a mail address";
            continue;
        }
        step_ = Step::Rcpt;
        send("RCPT TO:<" + r + ">");
        return;
    }
    // With no recipient accepted the mail cannot go on. After RSET, the last refusal becomes the
    // result, or 554 when there was no recipient at all.
    if (accepted_ == 0) {
        if (refusalCode_ == 0) {
            refusalCode_ = 554;  // no recipient at all
            refusalReply_ = "554 no recipient";
        }
        step_ = Step::ResetAfterRefusal;
        send("RSET");
        return;
    }
    step_ = Step::Data;
    send("DATA");
}

void SmtpClient::onEncrypted()
{
    if (step_ != Step::Handshake)
        return;
    step_ = Step::EhloAgain;
    send("EHLO " + server_.helloName);
}

void SmtpClient::onSocketError()
{
    if (!socket_)
        return;
    const int code = socketErrorCode(socket_->error());
    lastReply_ = socket_->errorString().toStdString();
    if (step_ == Step::Quit && code == kSmtpConnectionClosed) {
        finish(SmtpRequest::Quit, 0);
    } else if (step_ != Step::Idle) {
        finish(running_, code);
    }
    if (socket_ && socket_->state() != QAbstractSocket::ConnectedState)
        onDisconnected();
}

void SmtpClient::onDisconnected()
{
    // A disconnect during QUIT counts as its success; during any other request it fails that
    // request with kSmtpConnectionClosed.
    if (step_ == Step::Quit)
        finish(SmtpRequest::Quit, 0);
    else if (step_ != Step::Idle)
        finish(running_, kSmtpConnectionClosed);
    // closing_ limits sessionClosed to one emission per session, because abort, socket errors and
    // the socket's disconnected signal can all arrive here.
    if (closing_)
        return;
    closing_ = true;
    connected_ = false;
    emit sessionClosed();
}

void SmtpClient::finish(SmtpRequest request, int error)
{
    step_ = Step::Idle;
    emit requestDone(request, error);
}

}  // namespace klv::batch
