#pragma once

#include "mail/MailAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A file sent with a message.  A user's file is only read, never deleted;
// a file the program made for the message (an image, an archive, or a
// stored attachment written out of the database) is deleted when done.  A
// stored attachment read only to be sent needs no file at all: its bytes
// come along in memory.
struct MailAttachment {
    enum class Kind {
        UserFile, // linked: read again at each send, never deleted
        TempFile, // made for this message: deleted when done
        Bytes     // held in memory: no file behind it
    };

    QString storedPath; // the file on disk; empty for Bytes
    QString fileName;   // the name it travels under; the full path as made
    Kind kind = Kind::UserFile;
    QByteArray bytes; // the content of a Bytes attachment

    static MailAttachment user(const QString& path) { return {path, path, Kind::UserFile, {}}; }
    static MailAttachment temp(const QString& path) { return {path, path, Kind::TempFile, {}}; }
    static MailAttachment inMemory(const QString& name, const QByteArray& bytes) {
        return {QString(), name, Kind::Bytes, bytes};
    }
    bool isTemp() const { return kind == Kind::TempFile; }
    bool isInMemory() const { return kind == Kind::Bytes; }
    bool operator==(const MailAttachment&) const = default;
};

// A mail message as the program composes, stores, loads and sends it.
struct MailMessage {
    MailAddress From;
    MailAddressList Recipients; // To
    MailAddressList CCList;
    MailAddressList BccList;
    QString Subject;
    QStringList Body; // lines, without line ends
    QDateTime Date;
    QList<MailAttachment> attachments;

    // The body as stored and sent: every line followed by "\r\n".
    QString bodyText() const;
    static QStringList bodyLines(const QString& text);

    // Removes every attachment; the files of the temporary ones are deleted
    // first (last to first), and a private folder that held them goes too
    // once it is empty.  User files are never touched.
    void clearAttachments();
};
