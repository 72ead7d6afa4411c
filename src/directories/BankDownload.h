#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// Downloads of the bank directory over HTTP or HTTPS, on the calling thread
// with a local event loop that leaves the user's input queued. Every
// download has a limit of time without an answer, a limit of total time and
// a limit of size; the file is written under a temporary name and renamed
// only when it arrived whole.
namespace BankDownload {

struct Limits {
    int noAnswerMs;   // no byte from the server for this long: give up
    int totalMs;      // the whole download
    qint64 maxBytes;  // the body
};

struct Request {
    QUrl url;
    QString path;               // the local file
    Limits limits;
    QByteArray ifNoneMatch;     // a conditional request, when known
    QByteArray ifModifiedSince;
    bool fresh = false;         // ask caches on the way for a fresh copy
};

struct Outcome {
    bool ok = false;            // the file is there, whole
    bool notModified = false;   // 304: the server's copy did not change
    int status = 0;             // HTTP status, 0 when none
    QByteArray etag;
    QByteArray lastModified;
    qint64 bytes = 0;
    qint64 elapsedMs = 0;
    QString error;              // for the user, when not ok and not notModified
};

Outcome fetch(const Request &request);

// Redirects stay within the scheme or go to https; never to another scheme.
bool redirectAllowed(const QUrl &from, const QUrl &to);

// A folder of the current user only, for the downloaded files: inside the
// user's cache location, readable and writable by the owner alone. Empty on
// failure, with the reason in *error.
QString privateFolder(QString *error = nullptr);
}

// Fetches the URL into the file with the limits of a download the user waits
// for; false on any failure.
bool DownloadFile(const QString &url, const QString &localPath);
// Qt keeps no shared URL cache: each download uses a manager of its own
// without a cache, and the list is fetched with "no-cache". Nothing to remove.
void ClearUrlCache();
