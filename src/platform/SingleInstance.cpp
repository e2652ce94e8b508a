#include "platform/SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr quint32 RequestMagic = 0x50564131; // "PVA1"

QString runtimeFolder(const QString& folder) {
    if (!folder.isEmpty())
        return folder;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent) {
    const QDir dir(runtimeFolder(folder));
    m_lockPath = dir.filePath(name + QStringLiteral(".lock"));
    m_socketPath = dir.filePath(name + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::tryLock() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed copy is recognised by its dead process id.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool SingleInstance::listen() {
    if (!m_lock)
        return false;
    QLocalServer::removeServer(m_socketPath); // a socket left by a crashed run
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
    return true;
}

void SingleInstance::readRequest() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint32 magic = 0;
            QStringList files;
            in >> magic >> files;
            if (!in.commitTransaction())
                return; // wait for the rest
            // Answer and let go of the socket first: whoever handles the
            // request may open a dialog whose event loop outlives the later
            // copy's wait and so deletes the socket under us.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            socket->write("ok");
            socket->flush();
            socket->disconnectFromServer();
            if (magic == RequestMagic)
                QMetaObject::invokeMethod(
                    this, [this, files] { Q_EMIT activationRequested(files); },
                    Qt::QueuedConnection);
        });
    }
}

bool SingleInstance::sendToRunning(const QStringList& files, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(200)) {
            QByteArray request;
            QDataStream out(&request, QIODevice::WriteOnly);
            out << RequestMagic << files;
            socket.write(request);
            socket.flush();
            if (socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 100))))
                return socket.readAll().startsWith("ok");
            return false;
        }
        // The running copy may not be listening yet: it is still starting.
        QThread::msleep(50);
    }
    return false;
}
