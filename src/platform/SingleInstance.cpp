#include "platform/SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>

#include "platform/TempFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 RequestMagic = 0x50564131;  // "PVA1": files, answered at once
constexpr quint32 AnsweredMagic = 0x50564132; // "PVA2": a map, answered when done

// Never the shared temporary folder: another user could plant a socket
// there and be handed the files of a later start.
QString runtimeFolder(const QString& folder) {
    if (!folder.isEmpty())
        return folder;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && TempFolder::makePrivate(runtime))
        return runtime;
    const QString own =
        QDir(QDir::tempPath()).filePath(QStringLiteral("pictavo-run-%1").arg(::getuid()));
    if (TempFolder::makePrivate(own))
        return own;
    return QString();
}

bool peerIsUs(qintptr descriptor) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 &&
           cred.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent) {
    const QString place = runtimeFolder(folder);
    if (place.isEmpty())
        return; // no safe place: this copy runs alone
    const QDir dir(place);
    m_lockPath = dir.filePath(name + QStringLiteral(".lock"));
    m_socketPath = dir.filePath(name + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::tryLock() {
    if (m_lockPath.isEmpty())
        return true;
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed copy is recognised by its dead process id.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool SingleInstance::listen() {
    if (!m_lock || m_socketPath.isEmpty())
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
        if (!peerIsUs(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    QDataStream in(socket);
    in.startTransaction();
    quint32 magic = 0;
    in >> magic;
    QStringList files;
    QVariantMap request;
    if (magic == AnsweredMagic)
        in >> request;
    else
        in >> files;
    if (!in.commitTransaction())
        return; // wait for the rest
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (magic == AnsweredMagic) {
        // The socket may go (the later copy was killed) before the answer
        // is ready; then the answer has nobody to go to.
        QPointer<QLocalSocket> peer(socket);
        Answer answer = [peer](const QVariantMap& result) {
            if (!peer || peer->state() != QLocalSocket::ConnectedState)
                return;
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << AnsweredMagic << result;
            peer->write(bytes);
            peer->flush();
            peer->disconnectFromServer();
        };
        if (!m_handler) {
            m_early.append({request, answer});
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, request, answer] { m_handler(request, answer); }, Qt::QueuedConnection);
        return;
    }
    // Answer and let go of the socket first: whoever handles the request
    // may open a dialog whose event loop outlives the later copy's wait and
    // so deletes the socket under us.
    socket->write("ok");
    socket->flush();
    socket->disconnectFromServer();
    if (magic == RequestMagic)
        QMetaObject::invokeMethod(
            this, [this, files] { Q_EMIT activationRequested(files); }, Qt::QueuedConnection);
}

void SingleInstance::setRequestHandler(std::function<void(const QVariantMap&, Answer)> handler) {
    m_handler = std::move(handler);
    const auto early = std::exchange(m_early, {});
    for (const auto& [request, answer] : early)
        QMetaObject::invokeMethod(
            this, [this, request, answer] { m_handler(request, answer); }, Qt::QueuedConnection);
}

std::unique_ptr<QLocalSocket> SingleInstance::connectToRunning(int timeoutMs, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<QLocalSocket>();
    };
    const QString noAnswer = QStringLiteral("another copy is running but does not answer");
    const QString notOurs =
        QStringLiteral("the socket %1 belongs to another user; the request was not handed over");
    if (m_socketPath.isEmpty())
        return fail(noAnswer);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        struct stat st {};
        const bool present = ::lstat(QFile::encodeName(m_socketPath).constData(), &st) == 0;
        // Someone else's socket: the request stays with us.  The peer is
        // checked again once connected, as the file may change in between.
        if (present && (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()))
            return fail(notOurs.arg(m_socketPath));
        auto socket = std::make_unique<QLocalSocket>();
        if (present)
            socket->connectToServer(m_socketPath);
        if (present && socket->waitForConnected(200)) {
            if (!peerIsUs(socket->socketDescriptor()))
                return fail(notOurs.arg(m_socketPath));
            return socket;
        }
        // The running copy may not be listening yet: it is still starting.
        QThread::msleep(50);
    }
    return fail(noAnswer);
}

bool SingleInstance::sendRequest(const QVariantMap& request, QVariantMap* answer, int timeoutMs,
                                 QString* why) {
    const std::unique_ptr<QLocalSocket> socket = connectToRunning(timeoutMs, why);
    if (!socket)
        return false;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << AnsweredMagic << request;
    socket->write(bytes);
    socket->flush();
    // No time limit: the user may take a while to drag a region.  A copy
    // that ends meanwhile closes the socket, which ends the wait.
    QByteArray reply;
    while (socket->state() == QLocalSocket::ConnectedState || socket->bytesAvailable() > 0) {
        socket->waitForReadyRead(1000);
        reply += socket->readAll();
        QDataStream in(reply);
        quint32 magic = 0;
        QVariantMap result;
        in >> magic >> result;
        if (in.status() == QDataStream::Ok && magic == AnsweredMagic) {
            if (answer)
                *answer = result;
            return true;
        }
        if (socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0)
            break;
    }
    if (why)
        *why = QStringLiteral("the running copy ended before it answered");
    return false;
}

bool SingleInstance::sendToRunning(const QStringList& files, int timeoutMs, QString* why) {
    const QDeadlineTimer deadline(timeoutMs);
    const std::unique_ptr<QLocalSocket> socket = connectToRunning(timeoutMs, why);
    if (!socket)
        return false;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << RequestMagic << files;
    socket->write(request);
    socket->flush();
    if (socket->waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 100))) &&
        socket->readAll().startsWith("ok"))
        return true;
    if (why)
        *why = QStringLiteral("another copy is running but does not answer");
    return false;
}
