/*
 * Downloads one file over HTTP or HTTPS to a local path. fetch runs the request synchronously in a
 * local event loop and writes 2xx body chunks through a QSaveFile as they arrive. Every early end
 * goes through one stop helper, which records the first reason and aborts the reply. An idle
 * timer, restarted by each reply signal, and a total timer bound the wait. Redirects are followed
 * one hop at a time, only when redirectAllowed accepts them, and a 304 answer to the conditional
 * headers reports notModified without replacing the file. privateFolder prepares an owner-only
 * folder, and DownloadFile wraps fetch with fixed limits.
 */
#include "BankDownload.h"

#include "Version.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The system's proxy, as the rest of the user's programs use it; never for
// this machine itself.
class ProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        const QHostAddress address(host);
        // Loopback is recognised by name or by address. A host name that is not an IP address
        // gives a null QHostAddress, so only the name test applies to it.
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

// Rounds up: 1 ms gives 1, and 30000 ms gives 30.
QString seconds(int ms) { return QString::number((ms + 999) / 1000); }
QString size(qint64 bytes)
{
    // Rounds up too: 1536 bytes gives 2 КБ, and exactly 64 MiB gives 64 МБ.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 КБ").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 МБ").arg((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// What went wrong, in words for the user.
QString describe(QNetworkReply::NetworkError error, int status, const QString &host, const QString &url)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Сервер %1 не принимает соединений.").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Сервер %1 не найден: проверьте адрес и подключение к интернету.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Сервер %1 прервал соединение: файл загружен не полностью.").arg(host);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Сервер %1 не ответил вовремя.").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Не удалось установить защищённое соединение с %1: сертификат сервера не принят.").arg(host);
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Сервер %1 перенаправил загрузку на адрес, который не принимается: нужен http:// или https://.").arg(host);
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Сервер %1 перенаправляет загрузку по кругу.").arg(host);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Прокси-сервер не пропустил загрузку с %1.").arg(host);
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("На сервере нет файла %1 (ответ 404).").arg(url);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Нет подключения к сети.");
    default:
        break;
    }
    // An error without a case of its own falls back to the HTTP status when that is 400 or above,
    // and otherwise to a general message naming the address.
    if (status >= 400)
        return QStringLiteral("Сервер %1 ответил ошибкой %2.").arg(host).arg(status);
    return QStringLiteral("Не удалось загрузить %1.").arg(url);
}

} // namespace

namespace BankDownload {

bool redirectAllowed(const QUrl &from, const QUrl &to)
{
    if (!to.isValid())
        return false;
    const QString a = from.scheme().toLower(), b = to.scheme().toLower();
    // Allowed hops are http to https, https to https and http to http; https to http and every
    // other scheme are refused.
    if (b == QLatin1String("https"))
        return a == QLatin1String("https") || a == QLatin1String("http");
    return b == QLatin1String("http") && a == QLatin1String("http");
}

Outcome fetch(const Request &rq)
{
    Outcome out;
    QElapsedTimer clock;
    clock.start();
    // User info is removed so that credentials in the address never appear in a message.
    const QString shown = rq.url.toDisplayString(QUrl::RemoveUserInfo);
    const QString host = rq.url.host();
    const QString scheme = rq.url.scheme().toLower();
    if (!rq.url.isValid() || host.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        out.error = QStringLiteral("Адрес «%1» не годится для загрузки: нужен адрес http:// или https://.").arg(shown);
        return out;
    }
    // QSaveFile writes to a temporary file and replaces rq.path only on commit(). A failed or
    // not-modified download therefore leaves any earlier file in place.
    QSaveFile file(rq.path);
    if (!file.open(QIODevice::WriteOnly)) {
        out.error = QStringLiteral("Не удалось создать файл %1. Проверьте права на папку.").arg(QDir::toNativeSeparators(rq.path));
        return out;
    }

    QNetworkAccessManager manager;
    manager.setProxyFactory(new ProxyFactory);
    QNetworkRequest request(rq.url);
    // With this policy each redirect waits for redirectAllowed() to be emitted, and the redirected
    // handler below emits it only after checking the scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Kviton/" KV_VERSION_STRING));
    if (rq.fresh) {
        request.setRawHeader("Cache-Control", "no-cache");
        request.setRawHeader("Pragma", "no-cache");
    }
    if (!rq.ifNoneMatch.isEmpty())
        request.setRawHeader("If-None-Match", rq.ifNoneMatch);
    if (!rq.ifModifiedSince.isEmpty())
        request.setRawHeader("If-Modified-Since", rq.ifModifiedSince);

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer idle, total;
    idle.setSingleShot(true);
    total.setSingleShot(true);
    idle.setTimerType(Qt::PreciseTimer);
    total.setTimerType(Qt::PreciseTimer);
    QString failure;
    // Only the first reason is kept. Aborting makes the reply end with OperationCanceledError, and
    // that error must not replace the real cause; the describe call later runs only when failure
    // is still empty.
    const auto stop = [&](const QString &why) {
        if (failure.isEmpty())
            failure = why;
        reply->abort();
    };
    const auto status = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    // Bytes are counted before they are written, so a body without Content-Length is still cut off
    // once it passes maxBytes. Bodies of non-2xx replies, such as error pages and redirects, are
    // read and thrown away.
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || status() < 200 || status() >= 300)
            return;
        out.bytes += chunk.size();
        if (out.bytes > rq.limits.maxBytes) {
            stop(QStringLiteral("Файл на сервере %1 больше %2: это не справочник банков.").arg(host, size(rq.limits.maxBytes)));
            return;
        }
        if (file.write(chunk) != chunk.size())
            stop(QStringLiteral("Не удалось записать файл %1: нет места на диске или нет прав на папку.")
                     .arg(QDir::toNativeSeparators(rq.path)));
    };
    // The idle timer is single-shot and restarted by every reply signal, so it fires only after
    // noAnswerMs with no activity at all.
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        stop(QStringLiteral("Сервер %1 не отвечает %2 с.").arg(host, seconds(rq.limits.noAnswerMs)));
    });
    QObject::connect(&total, &QTimer::timeout, &loop, [&] {
        stop(QStringLiteral("Загрузка с сервера %1 не закончилась за %2 с.").arg(host, seconds(rq.limits.totalMs)));
    });
    // The address the reply stands at: the reply's own may already show the target.
    QUrl current = rq.url;
    // Each hop is resolved against the last accepted address, so a relative Location works and a
    // downgrade is caught at any hop, not only the first.
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl &to) {
        idle.start();
        const QUrl target = current.resolved(to);
        if (redirectAllowed(current, target)) {
            current = target;
            Q_EMIT reply->redirectAllowed();
        } else {
            stop(QStringLiteral("Сервер %1 перенаправил загрузку на «%2»: такой адрес не принимается.")
                     .arg(host, target.toDisplayString(QUrl::RemoveUserInfo)));
        }
    });
    // A Content-Length above maxBytes stops the transfer before any body arrives; a missing or
    // understated length is still caught by take.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        idle.start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (status() >= 200 && status() < 300 && length.isValid() && length.toLongLong() > rq.limits.maxBytes)
            stop(QStringLiteral("Файл на сервере %1 больше %2: это не справочник банков.").arg(host, size(rq.limits.maxBytes)));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        take();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // This first start sets the interval; the later idle.start() calls reuse it.
    idle.start(rq.limits.noAnswerMs);
    total.start(rq.limits.totalMs);
    // A reply that is already finished would never emit finished into the loop, so the loop is
    // skipped. ExcludeUserInputEvents blocks input to the windows during the wait while timers and
    // network events still run.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    total.stop();

    out.status = status();
    out.etag = reply->rawHeader("ETag");
    out.lastModified = reply->rawHeader("Last-Modified");
    // A 304 counts as neither success nor failure: notModified is set, ok stays false and the
    // temporary file is discarded.
    if (failure.isEmpty() && reply->error() == QNetworkReply::NoError && out.status == 304) {
        out.notModified = true;
    } else {
        if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
            failure = describe(reply->error(), out.status, host, shown);
        if (failure.isEmpty() && (out.status < 200 || out.status >= 300))
            failure = QStringLiteral("Сервер %1 ответил кодом %2 вместо файла.").arg(host).arg(out.status);
        // Reads whatever arrived after the last readyRead, with the same size and write checks.
        if (failure.isEmpty())
            take();
        if (failure.isEmpty() && !file.commit())
            failure = QStringLiteral("Не удалось записать файл %1: нет места на диске или нет прав на папку.")
                          .arg(QDir::toNativeSeparators(rq.path));
    }
    // On any failure or a 304, the temporary file is dropped and rq.path keeps what it had.
    if (!failure.isEmpty() || out.notModified)
        file.cancelWriting();
    delete reply;
    out.ok = failure.isEmpty() && !out.notModified;
    out.error = failure;
    out.elapsedMs = clock.elapsed();
    return out;
}

QString privateFolder(QString *error)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString dir = base + QStringLiteral("/Tarvik/Ziz/bnkspr");
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Only the parents are made here; the last folder is created below with owner-only
    // permissions.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    QFileInfo info(dir);
    // Whatever stands at the folder's name and is not our folder goes.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(dir);
    if (!QFileInfo::exists(dir))
        QDir().mkdir(dir, owner);
    // Permissions are reset on an existing folder as well, so a folder with group or other bits is
    // tightened before the check below.
    QFile::setPermissions(dir, owner);
    info = QFileInfo(dir);
    bool shared = false;
#ifndef Q_OS_WIN
    // (Windows reports these bits from the read-only flag only; the user's
    // local application data is private there.)
    shared = info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                   | QFile::WriteOther | QFile::ExeOther);
#endif
    // A folder that is still wrong after these repairs is refused with an empty result. On success
    // the trailing slash lets callers append a file name.
    if (!info.isDir() || info.isSymLink() || shared) {
        if (error)
            *error = QStringLiteral("Не удалось подготовить личную папку для загрузки %1. Проверьте права на неё.")
                         .arg(QDir::toNativeSeparators(dir));
        return QString();
    }
    return dir + QLatin1Char('/');
}

} // namespace BankDownload

bool DownloadFile(const QString &url, const QString &localPath)
{
    try {
        BankDownload::Request rq;
        rq.url = QUrl(url);
        rq.path = localPath;
        // The limits are 30 s without activity, 10 minutes in all and 64 MiB at most.
        rq.limits = {30 * 1000, 10 * 60 * 1000, 64LL * 1024 * 1024};
        // fetch reports its failures in the Outcome; the catch turns any exception into false as
        // well.
        return BankDownload::fetch(rq).ok;
    } catch (...) {
        return false;
    }
}

// There is nothing to clear: every fetch makes its own manager and asks for AlwaysNetwork.
void ClearUrlCache() {}
