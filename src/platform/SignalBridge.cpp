/*
 * Carries SIGTERM, SIGHUP and SIGINT to the event loop: each handler writes the signal's number as
 * one byte into a non-blocking pipe, and a socket notifier on the read end calls readSignals,
 * which emits endRequested once per byte; the destructor restores default actions and resets the
 * pipe so another bridge can set up again.
 */
#include "platform/SignalBridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe the handler writes into; a signal handler can reach nothing else.
int g_pipe[2] = {-1, -1};

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void writeSignalNumber(int number) {
    // Kept and restored because write may change errno under the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to end: dropping this one is fine.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalBridge::SignalBridge(QObject* parent)
    : QObject(parent) {
    // A pipe already open means another bridge holds these signals, so this one stays inactive.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : EndingSignals)
        ::sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::readSignals);
}

SignalBridge::~SignalBridge() {
    if (!m_notifier)
        return;
    for (const int number : EndingSignals)
        ::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalBridge::readSignals() {
    unsigned char byte = 0;
    // The pipe is non-blocking, so read fails once it is empty and the loop ends after several
    // queued signals each emitted.
    while (::read(g_pipe[0], &byte, 1) == 1)
        Q_EMIT endRequested(int(byte));
}
