/*
 * Finds the DevTools page a browser window shows through the browser's local HTTP port. find()
 * takes the target list from /json/list and narrows it to candidates for the window's title. Only
 * when several remain, chooseByBounds() opens the browser-wide socket named by /json/version.
 * matchNext() then asks that socket for each candidate's window bounds, one at a time, and picks
 * the closest to the window. find() stores the window, port and timeout that every later step
 * reads.
 */
#include "platform/DevToolsPageFinder.h"

#include "platform/DevToolsConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <limits>

DevToolsPageFinder::DevToolsPageFinder(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this)) {}

DevToolsPageFinder::~DevToolsPageFinder() = default;

void DevToolsPageFinder::get(const QString& path, std::function<void(const QByteArray&)> done) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        // On a network error `done` is never called, so the step that asked ends here with
        // notFound.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return Q_EMIT notFound(
                QStringLiteral("DevTools port %1: %2").arg(m_port).arg(reply->errorString()));
        done(reply->readAll());
    });
}

void DevToolsPageFinder::find(const BrowserProcess::WindowInfo& window, int port, int timeoutMs) {
    m_window = window;
    m_port = port;
    m_timeoutMs = timeoutMs;
    get(QStringLiteral("/json/list"), [this](const QByteArray& body) {
        // A body that is not a JSON array parses to an empty array, which gives no candidates and
        // so notFound.
        m_candidates =
            BrowserProcess::candidatePages(QJsonDocument::fromJson(body).array(), m_window.title);
        if (m_candidates.isEmpty())
            return Q_EMIT notFound(QStringLiteral("no page of the browser has the window's title"));
        // A single candidate needs no bounds and no second connection.
        if (m_candidates.size() == 1)
            return Q_EMIT found(
                QUrl(m_candidates.front().value(QStringLiteral("webSocketDebuggerUrl")).toString()),
                m_candidates.front().value(QStringLiteral("id")).toString());
        chooseByBounds();
    });
}

void DevToolsPageFinder::chooseByBounds() {
    get(QStringLiteral("/json/version"), [this](const QByteArray& body) {
        const QUrl socket(QJsonDocument::fromJson(body)
                              .object()
                              .value(QStringLiteral("webSocketDebuggerUrl"))
                              .toString());
        m_browser = new DevToolsConnection(this);
        connect(m_browser, &DevToolsConnection::opened, this, [this] {
            // Reset on every open so the walk starts at the first candidate and any real distance
            // beats the starting value.
            m_next = 0;
            m_bestDistance = std::numeric_limits<int>::max();
            matchNext();
        });
        connect(m_browser, &DevToolsConnection::failed, this,
                [this](const QString& reason) { Q_EMIT notFound(reason); });
        m_browser->open(socket);
    });
}

void DevToolsPageFinder::matchNext() {
    if (m_next == m_candidates.size()) {
        // Disconnecting first keeps a later close of the browser socket from emitting notFound
        // after found; deleteLater because this can run inside that connection's own reply
        // callback.
        m_browser->disconnect(this);
        m_browser->deleteLater();
        m_browser = nullptr;
        // When no candidate's bounds came back, the first candidate is used.
        if (m_best.isEmpty())
            m_best = m_candidates.front();
        return Q_EMIT found(QUrl(m_best.value(QStringLiteral("webSocketDebuggerUrl")).toString()),
                            m_best.value(QStringLiteral("id")).toString());
    }
    const QJsonObject target = m_candidates.at(m_next++);
    // Each reply, error or not, calls matchNext again, so the candidates are walked in order and
    // the walk ends even when every call times out.
    m_browser->call(
        QStringLiteral("Browser.getWindowForTarget"),
        {{QStringLiteral("targetId"), target.value(QStringLiteral("id"))}},
        [this, target](const QJsonObject& result, const QString& error) {
            // A failed call leaves this candidate out of the comparison without stopping the walk.
            if (error.isEmpty()) {
                const QJsonObject b = result.value(QStringLiteral("bounds")).toObject();
                const QRect bounds(b.value(QStringLiteral("left")).toInt(),
                                   b.value(QStringLiteral("top")).toInt(),
                                   b.value(QStringLiteral("width")).toInt(),
                                   b.value(QStringLiteral("height")).toInt());
                // The first of equals wins: the browser lists the tab shown
                // last first.
                const int distance =
                    (bounds.topLeft() - m_window.area.topLeft()).manhattanLength() +
                    qAbs(bounds.width() - m_window.area.width()) +
                    qAbs(bounds.height() - m_window.area.height());
                // E.g. a window area at (100,50) sized 800x600 against bounds at (110,40) sized
                // 820x600 gives 10+10+20+0 = 40. Strict less-than keeps the earlier candidate on a
                // tie.
                if (distance < m_bestDistance) {
                    m_bestDistance = distance;
                    m_best = target;
                }
            }
            matchNext();
        },
        m_timeoutMs);
}
