#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Only one copy of the program runs per user.  The first copy holds a lock
// file in the user's runtime folder and listens on a local socket beside it;
// a later copy hands its request (come to the front, files to open) to the
// first one over that socket and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the executable's file name; folder: where the lock and socket
    // live.  When empty: the user's runtime folder if it is private, else a
    // private folder of the user's in the temporary folder; with neither,
    // this copy runs alone (tryLock() succeeds, nothing listens).
    explicit SingleInstance(const QString& name, const QString& folder = QString(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one running copy.
    bool tryLock();

    // Starts listening for later copies; call once the main window exists.
    bool listen();

    // Asks the running copy to come to the front and open the files.  Gives
    // the running copy a moment to start listening, as it may be starting.
    // When false, *why says in one line what went wrong.
    bool sendToRunning(const QStringList& files, int timeoutMs = 5000, QString* why = nullptr);

    // A request with an answer (a capture from the command line): handed
    // to the running copy, which answers once it is done, however long the
    // user takes.  False and *why when no running copy took it or it went
    // away before answering.
    bool sendRequest(const QVariantMap& request, QVariantMap* answer, int timeoutMs = 5000,
                     QString* why = nullptr);
    // Who serves such requests in the running copy; `answer` may be called
    // later, from the event loop, and at most once.
    using Answer = std::function<void(const QVariantMap&)>;
    // Requests that came before are served now.
    void setRequestHandler(std::function<void(const QVariantMap&, Answer)> handler);

    // Where the socket is (empty when no safe folder could be had).
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    void activationRequested(const QStringList& files);

private:
    void readRequest();
    void serve(QLocalSocket* socket);
    // Connects to the running copy, waiting while it may be starting;
    // null and *why when there is none to talk to.
    std::unique_ptr<QLocalSocket> connectToRunning(int timeoutMs, QString* why);

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void(const QVariantMap&, Answer)> m_handler;
    // Requests from copies that asked while this one was still starting.
    QList<std::pair<QVariantMap, Answer>> m_early;
};
