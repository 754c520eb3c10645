#pragma once
// The look-up of a list of numbers, one request at a time on the event loop: each number's
// request, the frame pages its answer sends on to (on the directory's own host, a few at most),
// the name cut out of the final page. A window shows what it reports; it runs headless as well.

#include "plugins/lookup/core/websettings.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

class QNetworkAccessManager;
class QTimer;

namespace klv::lookup {

// Frame pages followed for one number before it counts as not found.
inline constexpr int kMaxFramePages = 4;

class DirectoryLookup : public QObject {
    Q_OBJECT

public:
    // folder: where WEB.INI lies (the host program's folder, ending in "/").
    DirectoryLookup(std::string folder, std::string ownArea, std::vector<std::string> numbers,
                    QObject* parent = nullptr);
    ~DirectoryLookup() override;

    // Starts with the first number. A missing WEB.INI reports settingsMissing and finishes
    // without a result.
    void start();
    // Aborts the request in progress (which finishes the look-up as aborted), or finishes at
    // once when none is in progress (after an error).
    void cancel();

    // One line per number looked up, in order: the name, or empty.
    const std::vector<std::string>& names() const { return names_; }
    bool running() const { return reply_ != nullptr; }

signals:
    void settingsMissing(const QString& path);
    void numberShown(const QString& text);  // "area-subscriber"
    void nameShown(const QString& name);
    void progressed(int percent);
    void busyChanged(bool busy);
    // An HTTP error, a directory that did not answer in its time or a proxy that can't be used:
    // the look-up stops and waits for cancel().
    void failed(const QString& message);
    void aborted();
    // ok: every number was looked up; false: cancelled, aborted or without settings.
    void finished(bool ok);

private:
    void next();
    void request(const std::string& url, const std::string& body, bool post);
    void received();
    void done();
    void numberDone(const std::string& name);
    bool applyProxy(const WebSettings& s);

    std::string folder_;
    std::string ownArea_;
    std::vector<std::string> queue_;
    std::vector<std::string> names_;
    WebSettings settings_;
    QNetworkAccessManager* net_ = nullptr;
    QPointer<QNetworkReply> reply_;
    // Ends the request in progress when the directory keeps it longer than its time.
    QTimer* timeout_ = nullptr;
    bool timedOut_ = false;
    std::string page_;
    int frames_ = 0;
    int progress_ = 0;
    bool ended_ = false;
};

}  // namespace klv::lookup
