/*
 * Test fixtures that swap a global hook for their own lifetime: ScopedSettings points RegStore at
 * a temporary folder, PromptScript answers Prompt requests from a queue and records them, and
 * InstantWaits records each wait passed to the Clock hook. Each constructor installs its hook and
 * the destructor undoes it, so one fixture per scope keeps tests apart. The free helpers read or
 * write whole files and start kv_peer from the test binary's own folder.
 */
#include "TestSupport.h"

#include "Clock.h"
#include "RegWorksUnit.h"

#include <QCoreApplication>
#include <QFile>

ScopedSettings::ScopedSettings() { RegStore::redirectTo(m_dir.path()); }
ScopedSettings::~ScopedSettings() { RegStore::redirectTo(QString()); }

// The handler in place before this one is captured first, so the destructor can put it back and
// scripts can nest.
PromptScript::PromptScript() : m_previous(Prompt::handler())
{
    Prompt::setHandler([this](const Prompt::Request &r) {
        m_shown.append(r);
        // With the queue empty, the answer is Cancel when the request offers it and Ok otherwise;
        // queued answers are used first in, first out.
        if (m_answers.isEmpty())
            return (r.buttons & Prompt::Cancel) ? int(Prompt::Cancel) : int(Prompt::Ok);
        return m_answers.takeFirst();
    });
}

PromptScript::~PromptScript() { Prompt::setHandler(m_previous); }

QStringList PromptScript::texts() const
{
    QStringList out;
    for (const auto &r : m_shown)
        out << r.text;
    return out;
}

InstantWaits::InstantWaits()
{
    // Each requested wait's milliseconds are appended in call order.
    Clock::setWaitHook([this](int ms) { waits.append(ms); });
}
InstantWaits::~InstantWaits() { Clock::setWaitHook({}); }

QString testDataPath(const QString &name)
{
    return qEnvironmentVariable("KV_TEST_DATA") + QLatin1Char('/') + name;
}

QString peerPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/kv_peer"); }

bool startPeer(QProcess &p, const QStringList &args)
{
    p.start(peerPath(), args);
    if (!p.waitForStarted(5000))
        return false;
    QByteArray out;
    // Output builds up across reads because "ready" may arrive split over chunks; this gives up
    // once ten seconds pass with no new data.
    while (p.waitForReadyRead(10000)) {
        out += p.readAll();
        if (out.contains("ready"))
            return true;
    }
    return false;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Also false when fewer bytes are written than given.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
