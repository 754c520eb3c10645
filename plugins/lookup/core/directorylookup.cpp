/*
 * Looks up the names for a queue of phone numbers one at a time on a web directory described by
 * web.ini in the folder. start checks the settings file and schedules next. next rereads the
 * settings, sets the proxy and sends one request. received gathers the page and reports progress.
 * done sorts the end into time-out, abort, HTTP error, frame page to follow, or answer, and
 * numberDone records the name and schedules the next number. reply_ is the single request in
 * flight, and ended_ marks that finished has been emitted, after which nothing else runs. A
 * time-out, an HTTP error or a refused proxy emits failed and stops the queue without finished,
 * leaving ended_ unset so a later cancel still ends it.
 */
#include "plugins/lookup/core/directorylookup.h"

#include "platform/fs/paths.h"
#include "platform/text/codepage.h"
#include "plugins/lookup/core/answerpage.h"
#include "plugins/lookup/core/lookuprequest.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace klv::lookup {

// queue_ holds the numbers still to look up, front first.
DirectoryLookup::DirectoryLookup(std::string folder, std::string ownArea, std::vector<std::string> numbers,
                                 QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      ownArea_(std::move(ownArea)),
      queue_(std::move(numbers)),
      net_(new QNetworkAccessManager(this)),
      timeout_(new QTimer(this))
{
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] {
        if (!reply_)
            return;
        // timedOut_ is set before the abort, so done reports a time-out rather than a cancel.
        timedOut_ = true;
        reply_->abort();  // its end reports the time-out
    });
}

DirectoryLookup::~DirectoryLookup()
{
    if (reply_) {
        // Disconnecting first keeps the aborted reply's finished signal from reaching done on an
        // object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void DirectoryLookup::start()
{
    const std::string path = settingsPath(folder_);
    if (!paths::fileExists(path)) {
        ended_ = true;
        emit settingsMissing(QString::fromStdString(paths::joinPath(folder_, "web.ini")));
        emit finished(false);
        return;
    }
    names_.clear();
    // The first request is sent from the event loop, after start has returned.
    QTimer::singleShot(0, this, [this] { next(); });
}

void DirectoryLookup::cancel()
{
    if (ended_)
        return;
    // With a request in flight, the end comes through done's cancel branch, which clears the queue
    // and emits aborted and finished.
    if (reply_) {
        reply_->abort();  // its end reports the abort
        return;
    }
    ended_ = true;
    emit busyChanged(false);
    emit finished(false);
}

void DirectoryLookup::next()
{
    if (ended_)
        return;
    if (queue_.empty()) {
        emit busyChanged(false);
        // The dialog stays a moment on the last name before it closes.
        QTimer::singleShot(500, this, [this] {
            if (ended_)
                return;
            ended_ = true;
            emit finished(true);
        });
        return;
    }
    const std::string path = settingsPath(folder_);
    // The settings are read again for each number, so a change to web.ini takes effect from the
    // next number on.
    settings_ = readWebSettings(path);
    keepPasswordsPrivate(path, settings_);
    if (!applyProxy(settings_))
        return;
    const SplitNumber n = splitNumber(queue_.front(), ownArea_);
    const LookupRequest r = makeRequest(settings_, n);
    // frames_ counts the frame pages followed for the current number only.
    frames_ = 0;
    request(r.url, r.body, r.post);
    emit busyChanged(true);
    emit numberShown(QString::fromStdString(n.area + "-" + n.subscriber));
}

bool DirectoryLookup::applyProxy(const WebSettings& s)
{
    if (s.socksAuth && !s.socksServer.empty()) {
        if (s.socksLevel != "5") {
            // Qt speaks SOCKS 5 only; going round the proxy would reach the directory directly.
            emit failed(QString::fromStdString("SOCKS " + s.socksLevel + " proxy nem támogatott!"));
            return false;
        }
        // SOCKS, when set with a server, takes precedence over any HTTP proxy.
        net_->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromStdString(s.socksServer),
                                     static_cast<quint16>(s.socksPort), QString::fromStdString(s.socksUser),
                                     QString::fromStdString(s.socksPassword)));
    } else if (!s.proxy.empty()) {
        net_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(s.proxy),
                                     static_cast<quint16>(s.proxyPort), QString::fromStdString(s.proxyUser),
                                     QString::fromStdString(s.proxyPassword)));
    } else {
        net_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
    return true;
}

void DirectoryLookup::request(const std::string& url, const std::string& body, bool post)
{
    // page_ and progress restart for every request, including each frame page followed.
    page_.clear();
    progress_ = 0;
    emit progressed(0);
    QNetworkRequest req(QUrl(QString::fromStdString(url)));
    req.setHeader(QNetworkRequest::UserAgentHeader, "Mozilla/4.0 (compatible; ICS)");
    req.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirections are followed, but only on the directory's own site.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (post) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply_ = net_->post(req, QByteArray::fromStdString(body));
    } else {
        reply_ = net_->get(req);
    }
    connect(reply_, &QNetworkReply::readyRead, this, [this] { received(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { done(); });
    timedOut_ = false;
    // The time-out restarts with each request, so a number that follows frames can take several
    // time-out periods.
    timeout_->start(settings_.timeoutSeconds * 1000);
}

void DirectoryLookup::received()
{
    if (!reply_)
        return;
    page_ += reply_->readAll().toStdString();
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // With a Content-Length, progress is the share received, capped at 100: 3000 of 12000 bytes
    // gives 25. Without one, each chunk halves the distance left: 50, 75, 87 in integer steps.
    if (announced > 0)
        progress_ = static_cast<int>(std::min<qint64>(100, static_cast<qint64>(page_.size()) * 100 / announced));
    else
        progress_ += (100 - progress_) / 2;
    emit progressed(progress_);
}

void DirectoryLookup::done()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    // reply_ is cleared first, so received and cancel see no request in flight. The reply is
    // deleted later because this runs inside its own signal.
    reply_ = nullptr;
    timeout_->stop();
    reply->deleteLater();
    if (reply->isOpen())
        page_ += reply->readAll().toStdString();
    if (timedOut_) {
        emit busyChanged(false);
        emit failed(
            QString("Időtúllépés! A tudakozó %1 másodpercen belül nem válaszolt.").arg(settings_.timeoutSeconds));
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        emit busyChanged(false);
        emit aborted();
        queue_.clear();
        ended_ = true;
        emit finished(false);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 400 or above counts as an error even without a network error. The message shows
    // the status, or the network error code when there is no status.
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        emit busyChanged(false);
        emit failed(QString("HTTP hiba! Hibakód: %1").arg(status > 0 ? status : static_cast<int>(reply->error())));
        return;
    }
    // The raw bytes are converted with toUtf8Text before any marker is searched.
    const std::string page = toUtf8Text(page_);
    page_.clear();
    if (const auto frame = framePageAddress(page)) {
        // A frame page on the directory's own site, a few deep; anything else names nobody.
        if (!frame->empty() && frames_ < kMaxFramePages && sameHost(*frame, settings_.url)) {
            ++frames_;
            request(*frame, {}, false);
            return;
        }
        // A frame page that has no address, is too deep, or sits on another host records an empty
        // name.
        numberDone("");
        return;
    }
    numberDone(extractName(page, settings_));
}

void DirectoryLookup::numberDone(const std::string& name)
{
    // The single blank that extractName returns for a page without a start marker trims to an
    // empty name. names_ gets one entry per number, in queue order.
    const size_t first = name.find_first_not_of(' ');
    const std::string trimmed =
        first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
    emit nameShown(QString::fromStdString(trimmed));
    names_.push_back(trimmed);
    if (!queue_.empty())
        queue_.erase(queue_.begin());
    if (queue_.empty())
        emit busyChanged(false);
    QTimer::singleShot(0, this, [this] { next(); });
}

}  // namespace klv::lookup
