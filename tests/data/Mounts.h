#pragma once
// Small file systems for tests that need a full disk, a read-only folder or a
// read-only file. They need root and mount(8); where the machine does not
// allow it, ok() is false and the test skips with a message.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class TmpMount {
public:
    // A tmpfs of the given size ("256k") on a new temporary folder.
    explicit TmpMount(const QString &size)
    {
        m_ok = m_dir.isValid() && run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                        QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
    }
    ~TmpMount()
    {
        if (m_ok)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    bool setReadOnly(bool on)
    {
        return run({QStringLiteral("-o"), on ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"), m_dir.path()});
    }
    // Fills the disk, leaving about `leave` bytes free.
    void fill(qint64 leave)
    {
        QFile f(path() + QStringLiteral("filler"));
        f.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
            if (freeBytes() <= leave)
                break;
        }
    }
    void unfill() { QFile::remove(path() + QStringLiteral("filler")); }
    qint64 freeBytes() const
    {
        QProcess df;
        df.start(QStringLiteral("df"), {QStringLiteral("--output=avail"), QStringLiteral("-B1"), m_dir.path()});
        df.waitForFinished();
        const QList<QByteArray> lines = df.readAllStandardOutput().trimmed().split('\n');
        return lines.value(1).trimmed().toLongLong();
    }
    static QString why() { return QStringLiteral("mounting a tmpfs needs root and mount(8); not possible on this machine"); }

    static bool run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("mount"), args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// One file made read-only by a bind mount over itself.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString &file) : m_file(file)
    {
        m_ok = TmpMount::run({QStringLiteral("--bind"), file, file});
        if (m_ok && !TmpMount::run({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), file})) {
            QProcess::execute(QStringLiteral("umount"), {file});
            m_ok = false;
        }
    }
    ~ReadOnlyFile()
    {
        if (m_ok)
            QProcess::execute(QStringLiteral("umount"), {m_file});
    }
    bool ok() const { return m_ok; }

private:
    QString m_file;
    bool m_ok = false;
};
