#pragma once
// The batch program's SMTP client: asynchronous, on the program's one thread and event loop.
// Each request (connect, hello, authenticate, mail, quit) ends with requestDone(request, error):
// error 0 for success, the server's reply code when it refused, or a code from 10000 up when the
// connection failed. The hello switches to TLS (STARTTLS) wherever the server offers it, before
// anything else, the password included, is sent; a TLS failure ends the session. Replies are
// bounded (kMostReplyLineBytes, kMostReplyLines) and read as they come, a chunk at a time.

#include "batch/core/batchoptions.h"

#include <QObject>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QSslSocket;

namespace klv::batch {

// A recipient the server refused: its address, the reply code and the server's words.
struct RefusedRecipient {
    std::string address;
    int code = 0;
    std::string reply;
};

// The request kinds as the log names them.
enum class SmtpRequest { Connect, Helo, MailFrom, Verify, RcptTo, Data, Quit, Reset, Open, Mail, Ehlo, Auth, Custom };
const char* smtpRequestName(SmtpRequest request);

// Error codes of a failed connection.
inline constexpr int kSmtpConnectionRefused = 10061;
inline constexpr int kSmtpConnectionClosed = 10053;
inline constexpr int kSmtpHostNotFound = 11001;
inline constexpr int kSmtpTimedOut = 10060;
inline constexpr int kSmtpTlsFailed = 10500;
inline constexpr int kSmtpProtocolError = 10600;
inline constexpr int kSmtpSocketError = 10000;

// The most a reply may hold, as mail servers bound what they take: a line of more bytes (without
// its line end) or a reply of more lines ends the session as a protocol error, so that a server
// that sends without end costs neither memory nor time.
inline constexpr size_t kMostReplyLineBytes = 2048;
inline constexpr size_t kMostReplyLines = 1000;

// A reply code of the server that refuses for good (5xx), as against one that asks to try
// again later (4xx) or a connection that failed (10000 and up).
inline bool isPermanentRefusal(int code) { return code >= 500 && code < 600; }

struct SmtpServer {
    std::string host;
    int port = 25;
    std::string helloName = "KalvoBat";
    SmtpAuth auth = SmtpAuth::None;
    std::string user;
    std::string password;
};

struct SmtpMail {
    std::string sender;                   // envelope sender
    std::vector<std::string> recipients;  // each gets its own RCPT TO
    std::string message;                  // the whole message, lines ending in CR LF
};

class SmtpClient : public QObject {
    Q_OBJECT

public:
    explicit SmtpClient(QObject* parent = nullptr);
    ~SmtpClient() override;

    void setServer(const SmtpServer& server) { server_ = server; }
    const SmtpServer& server() const { return server_; }

    // The requests; each answers with requestDone. Only one runs at a time.
    void connectToServer();
    void hello();         // EHLO (HELO where refused), STARTTLS where offered
    void authenticate();  // by the server's type; AutoSelect takes the best the server offers
    void mail(const SmtpMail& mail);
    void quit();
    // Drops the connection at once; sessionClosed follows.
    void abort();

    bool isConnected() const { return connected_; }
    bool isEncrypted() const;
    // After mail: the recipients the server refused, each with its reply.
    const std::vector<RefusedRecipient>& refusedRecipients() const { return refused_; }
    int acceptedRecipients() const { return accepted_; }
    // The last reply of the server (all its lines) or the connection's error text; after a
    // refused mail, the refusal (not the reply to the reset that followed it).
    const std::string& lastReply() const { return lastReply_; }

signals:
    void requestDone(klv::batch::SmtpRequest request, int error);
    void sessionConnected();
    void sessionClosed();
    // Bytes went out or came in: the request is alive.
    void progress();

private:
    enum class Step {
        Idle,
        Greeting,
        Ehlo,
        Helo,
        StartTls,
        Handshake,
        EhloAgain,
        AuthStart,
        AuthUser,
        AuthPassword,
        AuthFinish,
        MailFrom,
        Rcpt,
        Data,
        Body,
        ResetAfterRefusal,
        Quit,
    };

    void send(const std::string& line);
    void onReadyRead();
    // One line of a reply, without its line end; false when reading is to stop (the session
    // failed, or the bytes that follow belong to the TLS handshake).
    bool takeLine(std::string line);
    // A reply beyond its bounds (what, in words): the running request fails and the connection
    // is dropped.
    void protocolFailure(const std::string& what);
    void onReply(int code, const std::vector<std::string>& lines);
    void onEncrypted();
    void onSocketError();
    void onDisconnected();
    void finish(SmtpRequest request, int error);
    void sendNextRecipient();
    std::string chooseMechanism() const;
    void readCapabilities(const std::vector<std::string>& lines);

    SmtpServer server_;
    QSslSocket* socket_ = nullptr;
    Step step_ = Step::Idle;
    SmtpRequest running_ = SmtpRequest::Connect;
    bool connected_ = false;
    bool closing_ = false;
    std::string buffer_;
    std::vector<std::string> replyLines_;
    std::string lastReply_;
    std::vector<std::string> capabilities_;
    std::string mechanism_;

    SmtpMail mail_;
    size_t nextRecipient_ = 0;
    int accepted_ = 0;
    int refusalCode_ = 0;
    std::string refusalReply_;
    std::vector<RefusedRecipient> refused_;
};

// The message with every line that starts with "." doubled and the closing "." line.
std::string dotStuffed(const std::string& message);

}  // namespace klv::batch
