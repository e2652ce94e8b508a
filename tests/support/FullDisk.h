#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// A folder that fills up after a few KiB, to see what a save does on a full
// disk.  Where the test may mount (as root), a small tmpfs is mounted on
// it and writes fail with "No space left on device"; elsewhere this
// process's file size limit is lowered for the fixture's lifetime, writes
// past it fail with "File too large", and SIGXFSZ is ignored so that the
// process lives to report it.
class FullDisk {
public:
    explicit FullDisk(int kibibytes = 64) {
        const QByteArray folder = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0700";
        m_mounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted) {
            ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = m_oldLimit;
            limit.rlim_cur = rlim_t(kibibytes) * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~FullDisk() {
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        } else {
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString filePath(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Whether writes fail for room on the disk (else for one file's size).
    bool mounted() const { return m_mounted; }
    // Writes a file as if the disk had been filled by others: past the
    // size limit when there is no mount.
    bool put(const QString& name, const QByteArray& bytes) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        if (!m_mounted)
            ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        QFile file(filePath(name));
        const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        file.close();
        if (!m_mounted)
            ::setrlimit(RLIMIT_FSIZE, &limit);
        return written;
    }
    // The system's words for the failure.
    QString reason() const {
        return m_mounted ? QStringLiteral("No space left on device")
                         : QStringLiteral("File too large");
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};
