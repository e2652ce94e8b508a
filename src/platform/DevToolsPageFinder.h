#pragma once

#include "platform/BrowserProcess.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>

class DevToolsConnection;
class QNetworkAccessManager;

// Finds the page a browser window shows among the targets of the browser's
// DevTools port: by the window's title, and when several windows of the
// browser show pages of that title, by the window's place on the screen as
// the browser reports it (Browser.getWindowForTarget).  Asynchronous: one of
// `found` or `notFound` follows `find`.
class DevToolsPageFinder : public QObject {
    Q_OBJECT
public:
    explicit DevToolsPageFinder(QObject* parent = nullptr);
    ~DevToolsPageFinder() override;

    void find(const BrowserProcess::WindowInfo& window, int port, int timeoutMs = 3000);

Q_SIGNALS:
    void found(const QUrl& pageSocket, const QString& targetId);
    void notFound(const QString& reason);

private:
    void get(const QString& path, std::function<void(const QByteArray&)> done);
    void chooseByBounds();
    void matchNext();

    QNetworkAccessManager* m_network = nullptr;
    DevToolsConnection* m_browser = nullptr;
    BrowserProcess::WindowInfo m_window;
    int m_port = 0;
    int m_timeoutMs = 3000;
    QList<QJsonObject> m_candidates;
    qsizetype m_next = 0;
    int m_bestDistance = 0;
    QJsonObject m_best;
};
