#include "outbox/CurlSmtpTransport.h"

#include "outbox/CurlLibrary.h"
#include "outbox/SmtpConversation.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

// Lives on the worker thread and makes the blocking libcurl calls there.
class CurlSmtpWorker : public QObject {
    Q_OBJECT
public:
    explicit CurlSmtpWorker(CurlSmtpTransport* owner)
        : m_owner(owner) {}
    ~CurlSmtpWorker() override { close(false); }

    std::atomic<bool> connected{false};
    // Every send with a ticket up to this one was cancelled.
    std::atomic<quint64> abortedUpTo{0};
    std::atomic<int> socket{-1};

    void setSettings(const SmtpSettings& settings) { m_settings = settings; }
    void send(const SmtpEnvelope& envelope, const QByteArray& message, quint64 ticket, bool held,
              const OnAccepted& onAccepted);
    void close(bool report);
    // From any thread: what becomes of a held send, and a wake-up for one
    // waiting when sends were cancelled.
    void settle(quint64 ticket, bool go);
    void wakeHeld();
    void answerClearPassword(bool allow);
    // Nothing more reaches the server; the transfer under way fails.
    void cutOff();

private:
    static size_t read(char* buffer, size_t size, size_t count, void* self);
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t done);
    static curl_socket_t open(void* self, curlsocktype, struct curl_sockaddr* address);
    static int closeSocket(void* self, curl_socket_t fd);
    static int prerequest(void* self, char* address, char*, int, int);
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self);
    // The server's offers are known, or its STARTTLS failed: what becomes
    // of the login.
    void decideLogin(bool startTlsRefused);
    // Waits for the user's word on a password in clear.
    bool clearPasswordAllowed();
    QString failureText(CURLcode result);
    void configure(const SmtpEnvelope& envelope);
    bool cancelled() const { return m_ticket <= abortedUpTo; }
    // Waits for the verdict on the held send under way.
    bool mayEnd();

    CurlSmtpTransport* m_owner;
    const CurlLibrary* m_lib = nullptr; // loaded by the first send
    SmtpSettings m_settings;
    CURL* m_curl = nullptr;
    curl_slist* m_recipients = nullptr;
    QByteArray m_message;
    qsizetype m_sent = 0;
    // The last work() told, and when.
    curl_off_t m_told = 0;
    std::chrono::steady_clock::time_point m_toldAt;
    bool m_announceConnected = false;
    quint64 m_ticket = 0;
    bool m_waitForVerdict = false; // a held send that has not had its verdict
    bool m_withdrawn = false;      // a held send that was told not to end
    bool m_lastFailed = false;
    SmtpConversation m_conversation;
    bool m_passwordKept = false;       // the login was stopped before the password went
    bool m_dataStalled = false;        // the data was not all taken
    std::optional<bool> m_clearAnswer; // under m_verdictLock
    std::mutex m_verdictLock;
    std::condition_variable m_verdictChanged;
    std::map<quint64, bool> m_verdicts; // held tickets settled so far
    char m_error[CURL_ERROR_SIZE] = {};
    // Kept alive for as long as libcurl holds pointers into them.
    QByteArray m_url, m_from, m_user, m_password, m_caFile;
};

namespace {

constexpr std::chrono::milliseconds ProgressPeriod{40};

QString hostForUrl(const QString& host) {
    // An IPv6 literal goes in brackets in a URL.
    return host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
               ? QLatin1Char('[') + host + QLatin1Char(']')
               : host;
}

// The first envelope address with a CR, LF or NUL; a null text when none.
QString unsafeEnvelopeAddress(const SmtpEnvelope& envelope) {
    const auto unsafe = [](const QString& a) {
        return a.contains(QLatin1Char('\r')) || a.contains(QLatin1Char('\n')) ||
               a.contains(QChar(0));
    };
    if (unsafe(envelope.from))
        return envelope.from;
    for (const QString& to : envelope.recipients) {
        if (unsafe(to))
            return to;
    }
    return {};
}

} // namespace

size_t CurlSmtpWorker::read(char* buffer, size_t size, size_t count, void* self) {
    auto* w = static_cast<CurlSmtpWorker*>(self);
    // Every recipient was asked before the data, so that each refused one
    // can be named; the message then goes to none of them.
    if (w->m_sent == 0 && !w->m_conversation.refusals().isEmpty())
        return CURL_READFUNC_ABORT;
    // The last bytes of a held message wait for its verdict: until they
    // are in, the server cannot take the message.
    if (w->m_waitForVerdict && size * count >= size_t(w->m_message.size() - w->m_sent) &&
        !w->mayEnd())
        return CURL_READFUNC_ABORT;
    const size_t n = qMin<size_t>(size * count, size_t(w->m_message.size() - w->m_sent));
    std::memcpy(buffer, w->m_message.constData() + w->m_sent, n);
    w->m_sent += qsizetype(n);
    return n;
}

int CurlSmtpWorker::progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t done) {
    auto* w = static_cast<CurlSmtpWorker*>(self);
    // A few times a second and at the end, not each time curl asks: every
    // signal wakes the window's thread, and curl asks many times per buffer.
    const auto now = std::chrono::steady_clock::now();
    if (done > w->m_told && (done >= w->m_message.size() || now - w->m_toldAt >= ProgressPeriod)) {
        w->m_told = done;
        w->m_toldAt = now;
        Q_EMIT w->m_owner->work(qint64(done));
    }
    return w->cancelled() ? 1 : 0;
}

curl_socket_t CurlSmtpWorker::open(void* self, curlsocktype, struct curl_sockaddr* address) {
    auto* w = static_cast<CurlSmtpWorker*>(self);
    QHostAddress peer;
    peer.setAddress(&address->addr);
    Q_EMIT w->m_owner->status(QStringLiteral("Connecting to %1.").arg(peer.toString()));
    w->m_conversation.reset(w->m_settings.security == SmtpSecurity::SslTls);
    const curl_socket_t fd =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    w->socket = fd;
    return fd;
}

int CurlSmtpWorker::closeSocket(void* self, curl_socket_t fd) {
    auto* w = static_cast<CurlSmtpWorker*>(self);
    int expected = fd;
    w->socket.compare_exchange_strong(expected, -1);
    w->connected = false;
    return ::close(fd);
}

int CurlSmtpWorker::prerequest(void* self, char*, char*, int, int) {
    auto* w = static_cast<CurlSmtpWorker*>(self);
    if (w->m_announceConnected) {
        w->m_announceConnected = false;
        Q_EMIT w->m_owner->status(QStringLiteral("Connected."));
    }
    return CURL_PREREQFUNC_OK;
}

int CurlSmtpWorker::debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* w = static_cast<CurlSmtpWorker*>(self);
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    for (const QByteArray& line : QByteArray::fromRawData(data, qsizetype(size)).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (type == CURLINFO_HEADER_OUT) {
            w->m_conversation.sent(line);
            continue;
        }
        const qsizetype refusedBefore = w->m_conversation.refusals().size();
        const SmtpConversation::Event event = w->m_conversation.received(line);
        if (w->m_conversation.refusals().size() > refusedBefore) {
            const SmtpConversation::Refusal& r = w->m_conversation.refusals().last();
            Q_EMIT w->m_owner->status(
                QStringLiteral("Recipient refused: %1 (%2)").arg(r.address, r.reply));
        }
        switch (event) {
        case SmtpConversation::Event::Offers:
            w->decideLogin(false);
            break;
        case SmtpConversation::Event::StartTlsRefused:
            w->decideLogin(true);
            break;
        case SmtpConversation::Event::None:
            break;
        }
    }
    return 0;
}

// Called before libcurl acts on the offers: a password that must not go
// is stopped here, before its line is written.
void CurlSmtpWorker::decideLogin(bool startTlsRefused) {
    const SmtpSettings& s = m_settings;
    const SmtpConversation& c = m_conversation;
    if (!s.authenticate)
        return;
    if (!c.encrypted()) {
        // libcurl encrypts first and reads the offers again, or gives up
        // when encryption was asked for and cannot be had.
        if (s.security == SmtpSecurity::StartTls || (c.offersStartTls() && !startTlsRefused))
            return;
    }
    if (!c.offersLogin()) {
        // libcurl goes on without a word; the user should know.
        Q_EMIT m_owner->status(
            QStringLiteral("Not logged in: %1 offers no login (AUTH).").arg(s.host));
        return;
    }
    if (c.encrypted() || s.clearPasswordAllowed || clearPasswordAllowed())
        return;
    m_passwordKept = true;
    cutOff();
}

bool CurlSmtpWorker::clearPasswordAllowed() {
    {
        std::lock_guard lock(m_verdictLock);
        m_clearAnswer.reset();
    }
    Q_EMIT m_owner->clearPasswordAsked(m_settings.host);
    std::unique_lock lock(m_verdictLock);
    m_verdictChanged.wait(lock, [this] { return m_clearAnswer.has_value() || cancelled(); });
    const bool allow = !cancelled() && *m_clearAnswer;
    // Asked once: the rest of the run's sends to this account go on.
    m_settings.clearPasswordAllowed = allow;
    return allow;
}

void CurlSmtpWorker::answerClearPassword(bool allow) {
    {
        std::lock_guard lock(m_verdictLock);
        m_clearAnswer = allow;
    }
    m_verdictChanged.notify_all();
}

void CurlSmtpWorker::cutOff() {
    const int fd = socket;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void CurlSmtpWorker::configure(const SmtpEnvelope& envelope) {
    const SmtpSettings& s = m_settings;
    const bool implicitTls = s.security == SmtpSecurity::SslTls;
    m_url =
        QStringLiteral("%1://%2:%3")
            .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), hostForUrl(s.host))
            .arg(s.port)
            .toUtf8();
    m_lib->easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
    // With security None a password still goes encrypted where the server
    // offers STARTTLS; where it does not, the user is asked first.
    m_lib->easy_setopt(m_curl, CURLOPT_USE_SSL,
                       s.security == SmtpSecurity::StartTls ? long(CURLUSESSL_ALL)
                       : s.security == SmtpSecurity::None && s.authenticate
                           ? long(CURLUSESSL_TRY)
                           : long(CURLUSESSL_NONE));
    m_lib->easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    m_caFile = s.caFile.toLocal8Bit();
    m_lib->easy_setopt(m_curl, CURLOPT_CAINFO, m_caFile.isEmpty() ? nullptr : m_caFile.constData());
    m_user = s.user.toUtf8();
    m_password = s.password.toUtf8();
    m_lib->easy_setopt(m_curl, CURLOPT_USERNAME, s.authenticate ? m_user.constData() : nullptr);
    m_lib->easy_setopt(m_curl, CURLOPT_PASSWORD, s.authenticate ? m_password.constData() : nullptr);
    m_lib->easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, long(s.connectTimeoutSeconds));
    m_lib->easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.responseTimeoutSeconds));
    // A server that stops taking the data is as silent as one that does not
    // answer: the upload fails after as long without a byte going out.
    m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, long(s.responseTimeoutSeconds));

    m_from = ('<' + envelope.from + '>').toUtf8();
    m_lib->easy_setopt(m_curl, CURLOPT_MAIL_FROM, m_from.constData());
    m_lib->slist_free_all(m_recipients);
    m_recipients = nullptr;
    for (const QString& to : envelope.recipients)
        m_recipients = m_lib->slist_append(m_recipients, ('<' + to + '>').toUtf8().constData());
    m_lib->easy_setopt(m_curl, CURLOPT_MAIL_RCPT, m_recipients);
    // On past a refused recipient to hear about the others; the data is
    // then stopped before its end (read), so no one gets the message.
#if LIBCURL_VERSION_NUM >= 0x080200
    m_lib->easy_setopt(m_curl, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
    m_lib->easy_setopt(m_curl, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
}

bool CurlSmtpWorker::mayEnd() {
    bool go = false;
    {
        std::unique_lock lock(m_verdictLock);
        m_verdictChanged.wait(lock,
                              [this] { return m_verdicts.contains(m_ticket) || cancelled(); });
        go = !cancelled() && m_verdicts[m_ticket];
        m_verdicts.erase(m_ticket);
    }
    m_waitForVerdict = false;
    if (!go) {
        // Nothing more may reach the server, QUIT included: its end of data
        // must never come.
        m_withdrawn = true;
        cutOff();
    }
    return go;
}

void CurlSmtpWorker::settle(quint64 ticket, bool go) {
    {
        std::lock_guard lock(m_verdictLock);
        m_verdicts[ticket] = go;
    }
    m_verdictChanged.notify_all();
}

void CurlSmtpWorker::wakeHeld() {
    { std::lock_guard lock(m_verdictLock); }
    m_verdictChanged.notify_all();
}

void CurlSmtpWorker::send(const SmtpEnvelope& envelope, const QByteArray& message, quint64 ticket,
                          bool held, const OnAccepted& onAccepted) {
    m_ticket = ticket;
    m_withdrawn = false;
    m_passwordKept = false;
    m_waitForVerdict = held;
    if (!held) {
        m_lastFailed = false;
        // Verdicts on sends that were never started.
        std::lock_guard lock(m_verdictLock);
        m_verdicts.erase(m_verdicts.begin(), m_verdicts.lower_bound(ticket));
    }
    bool refused = false;
    if (held) {
        std::lock_guard lock(m_verdictLock);
        const auto verdict = m_verdicts.find(ticket);
        refused = verdict != m_verdicts.end() && !verdict->second;
    }
    if (cancelled() || (held && (m_lastFailed || refused))) {
        m_lastFailed = true;
        Q_EMIT m_owner->finished(false, cancelled()
                                            ? QStringLiteral("Sending was cancelled.")
                                            : QStringLiteral("Not sent: the message before it "
                                                             "did not go."));
        return;
    }
    if (m_settings.authenticate && m_settings.password.isEmpty() &&
        !m_settings.missingPasswordText.isEmpty()) {
        m_lastFailed = true;
        m_waitForVerdict = false;
        Q_EMIT m_owner->finished(false, m_settings.missingPasswordText);
        return;
    }
    // The last line of defence: a line break in an envelope address would
    // become commands of its own on the wire.
    if (const QString bad = unsafeEnvelopeAddress(envelope); !bad.isNull()) {
        m_lastFailed = true;
        m_waitForVerdict = false;
        Q_EMIT m_owner->finished(
            false, QStringLiteral("Not sent: the address \"%1\" holds a line break or a NUL "
                                  "character.")
                       .arg(QString(bad)
                                .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
                                .replace(QChar(0), QStringLiteral("\\0"))));
        return;
    }
    if (!m_lib) {
        QString why;
        m_lib = CurlLibrary::get(&why);
        if (!m_lib) {
            m_lastFailed = true;
            m_waitForVerdict = false;
            Q_EMIT m_owner->finished(false, why);
            return;
        }
    }
    if (!m_curl) {
        m_curl = m_lib->easy_init();
        m_lib->easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_READFUNCTION, &CurlSmtpWorker::read);
        m_lib->easy_setopt(m_curl, CURLOPT_READDATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        m_lib->easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CurlSmtpWorker::progress);
        m_lib->easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_OPENSOCKETFUNCTION, &CurlSmtpWorker::open);
        m_lib->easy_setopt(m_curl, CURLOPT_OPENSOCKETDATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_CLOSESOCKETFUNCTION, &CurlSmtpWorker::closeSocket);
        m_lib->easy_setopt(m_curl, CURLOPT_CLOSESOCKETDATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_PREREQFUNCTION, &CurlSmtpWorker::prerequest);
        m_lib->easy_setopt(m_curl, CURLOPT_PREREQDATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
        // The conversation is read for the server's offers and for where a
        // silent server left it; libcurl hands it over only when verbose.
        m_lib->easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &CurlSmtpWorker::debug);
        m_lib->easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
    }
    configure(envelope);
    m_message = message;
    m_sent = 0;
    m_told = 0;
    m_toldAt = std::chrono::steady_clock::now();
    m_lib->easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    m_error[0] = '\0';
    m_announceConnected = !connected;
    if (!connected)
        Q_EMIT m_owner->status(QStringLiteral("Resolving hostname %1.").arg(m_settings.host));

    Q_EMIT m_owner->workBegin(message.size());
    const CURLcode result = m_lib->easy_perform(m_curl);
    Q_EMIT m_owner->workEnd();
    m_dataStalled = m_sent < m_message.size();
    m_message.clear();

    if (result == CURLE_OK) {
        // Recorded before anything else happens, the next message included.
        if (onAccepted)
            onAccepted();
        curl_socket_t active = CURL_SOCKET_BAD;
        m_lib->easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &active);
        connected = active != CURL_SOCKET_BAD;
        Q_EMIT m_owner->finished(true, QString());
        return;
    }
    m_lastFailed = true;
    m_waitForVerdict = false;
    const QString why = failureText(result);
    // A failed exchange leaves the connection in no known state: the next
    // message starts on a fresh one.
    close(false);
    Q_EMIT m_owner->finished(false, why);
}

QString CurlSmtpWorker::failureText(CURLcode result) {
    const QString& host = m_settings.host;
    if (cancelled())
        return QStringLiteral("Sending was cancelled.");
    if (m_withdrawn)
        return QStringLiteral("Not sent: withdrawn before its end.");
    if (m_passwordKept)
        return QStringLiteral("Not sent: %1 offers no encryption, and your password may not go "
                              "there unencrypted.")
            .arg(host);
    if (const QList<SmtpConversation::Refusal>& refused = m_conversation.refusals();
        !refused.isEmpty()) {
        QStringList lines;
        for (const SmtpConversation::Refusal& r : refused)
            lines << QStringLiteral("%1: %2").arg(r.address, r.reply);
        return QStringLiteral("Not sent: %1 refused %2:\r%3\rCorrect or remove %4 and send "
                              "again.")
            .arg(host,
                 refused.size() == 1 ? QStringLiteral("a recipient")
                                     : QStringLiteral("%1 recipients").arg(refused.size()),
                 lines.join(QLatin1Char('\r')),
                 refused.size() == 1 ? QStringLiteral("that address")
                                     : QStringLiteral("those addresses"));
    }
    QString why =
        m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(m_lib->easy_strerror(result));
    curl_off_t connectedAfter = 0;
    m_lib->easy_getinfo(m_curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
    if (result == CURLE_OPERATION_TIMEDOUT && connectedAfter > 0) {
        const QString awaited = m_conversation.awaiting();
        const QString what = awaited == QLatin1String("greeting") ? QStringLiteral("no greeting")
                             : awaited == QLatin1String("end of data") && m_dataStalled
                                 ? QStringLiteral("it stopped taking the message")
                                 : QStringLiteral("no reply to ") + awaited;
        return QStringLiteral("%1 did not answer within %2 seconds (%3).")
            .arg(host)
            .arg(m_settings.responseTimeoutSeconds)
            .arg(what);
    }
    // The user has to know which server's certificate it was: the account's
    // server may not be the one they think of.
    if (result == CURLE_PEER_FAILED_VERIFICATION)
        why = QStringLiteral("The certificate of %1 was refused: %2").arg(host, why);
    // What the server said last, when it said no.
    long reply = 0;
    m_lib->easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply);
    if (reply >= 400 && !why.contains(QString::number(reply)))
        why += QStringLiteral(" (server reply %1)").arg(reply);
    return why;
}

void CurlSmtpWorker::close(bool report) {
    if (report && m_curl)
        Q_EMIT m_owner->status(QStringLiteral("Disconnecting."));
    if (m_curl) {
        m_lib->easy_cleanup(m_curl); // sends QUIT on an open connection
        m_curl = nullptr;
    }
    if (m_recipients)
        m_lib->slist_free_all(m_recipients);
    m_recipients = nullptr;
    connected = false;
    if (report) {
        Q_EMIT m_owner->status(QStringLiteral("Disconnected."));
        Q_EMIT m_owner->disconnected();
    }
}

CurlSmtpTransport::CurlSmtpTransport(QObject* parent)
    : SmtpTransport(parent)
    , m_thread(new QThread(this))
    , m_worker(new CurlSmtpWorker(this)) {
    m_thread->setObjectName(QStringLiteral("smtp"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

CurlSmtpTransport::~CurlSmtpTransport() {
    abort();
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->close(false); });
    m_thread->quit();
    m_thread->wait();
}

void CurlSmtpTransport::setSettings(const SmtpSettings& settings) {
    QMetaObject::invokeMethod(m_worker, [w = m_worker, settings] { w->setSettings(settings); });
}

bool CurlSmtpTransport::isConnected() const {
    return m_worker->connected;
}

void CurlSmtpTransport::send(const SmtpEnvelope& envelope, const QByteArray& message,
                             OnAccepted onAccepted) {
    QMetaObject::invokeMethod(m_worker, [w = m_worker, envelope, message, t = ++m_tickets,
                                         onAccepted = std::move(onAccepted)] {
        w->send(envelope, message, t, false, onAccepted);
    });
}

quint64 CurlSmtpTransport::sendHeld(const SmtpEnvelope& envelope, const QByteArray& message,
                                    OnAccepted onAccepted) {
    const quint64 ticket = ++m_tickets;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, envelope, message, ticket, onAccepted = std::move(onAccepted)] {
            w->send(envelope, message, ticket, true, onAccepted);
        });
    return ticket;
}

void CurlSmtpTransport::answerClearPassword(bool allow) {
    m_worker->answerClearPassword(allow);
}

void CurlSmtpTransport::settle(quint64 ticket, bool go) {
    m_worker->settle(ticket, go);
}

void CurlSmtpTransport::disconnectFromHost() {
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->close(true); });
}

void CurlSmtpTransport::abort() {
    m_worker->abortedUpTo = m_tickets;
    m_worker->wakeHeld();
    // Shut down, not closed: the descriptor stays libcurl's to close, and
    // the call blocked on it returns at once.
    m_worker->cutOff();
}

#include "CurlSmtpTransport.moc"
