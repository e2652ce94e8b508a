/*
 * Connects the window's capture commands to two ways other processes ask for a capture: the
 * single-instance request handler and the D-Bus service. Both go through serve, which parses a
 * kind and an option map into a CaptureRequest and runs it on CommandCaptures. The result then
 * goes back in each channel's own form. The class also shows the capture countdown in the tray
 * tool tip and keeps the last chosen region in the settings across runs.
 */
#include "app/RemoteControl.h"

#include "app/CaptureCommands.h"
#include "app/CommandCaptures.h"
#include "app/MainWindow.h"
#include "platform/DBusService.h"
#include "platform/SingleInstance.h"

#include <QSettings>

namespace {

// The two keys of a request map: captureMessage writes them and the request handler reads them, so
// both sides must use the same keys.
const char* const KeyCapture = "capture";
const char* const KeyOptions = "options";
// Kept across runs, so that "last-region" works in a fresh start too.
const char* const KeyLastRegion = "Capture/LastRegion";

} // namespace

RemoteControl::RemoteControl(MainWindow& main, Preferences& prefs, SingleInstance& instance,
                             QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_main(main)
    , m_settings(settings) {
    CaptureCommands& commands = main.captures();
    m_captures = new CommandCaptures(
        {.captures = commands,
         .prefs = prefs,
         .windowShown = [&main] { return main.isVisible() && !main.isMinimized(); }},
        this);
    connect(m_captures, &CommandCaptures::delivered, this, &RemoteControl::delivered);
    // A positive count shows the remaining seconds; zero or less clears the tool tip.
    connect(m_captures, &CommandCaptures::countdownChanged, &main, [&main](int seconds) {
        main.setTrayToolTip(
            seconds > 0 ? QStringLiteral("Pictavo: capture in %1 s (Esc cancels)").arg(seconds)
                        : QString());
    });
    const QRect last = settings.value(QLatin1String(KeyLastRegion)).toRect();
    // A missing or invalid stored value gives an invalid rect, and nothing is restored.
    if (last.isValid())
        commands.setLastRegion(last);
    connect(&commands, &CaptureCommands::regionChosen, this, [this](const QRect& region) {
        // Saved on each choice, so the stored region is current whenever the run ends.
        m_settings.setValue(QLatin1String(KeyLastRegion), region);
    });

    instance.setRequestHandler([this](const QVariantMap& request, SingleInstance::Answer answer) {
        // A missing key gives an empty kind or an empty map, which still goes through fromMap's
        // parsing; the answer receives the whole result as a map.
        serve(request.value(QLatin1String(KeyCapture)).toString(),
              request.value(QLatin1String(KeyOptions)).toMap(),
              [answer](const CaptureResult& result) { answer(result.toMap()); });
    });
    m_bus = new DBusService(
        {.capture =
             [this](const QString& kind, const QVariantMap& options, DBusService::Reply reply) {
                 serve(kind, options, [reply](const CaptureResult& result) {
                     // D-Bus receives only the outcome as an integer and the message.
                     reply(int(result.outcome), result.message);
                 });
             },
         .openFiles = [&main](const QStringList& paths) { main.openFiles(paths); },
         .showMain = [&main] { main.showMain(); }},
        this);
}

RemoteControl::~RemoteControl() = default;

bool RemoteControl::startBus(QString* why) {
    return m_bus->start(why);
}

QVariantMap RemoteControl::captureMessage(const CaptureRequest& request) {
    return {{QLatin1String(KeyCapture), CaptureRequest::nameOf(request.kind)},
            {QLatin1String(KeyOptions), request.toMap()}};
}

void RemoteControl::capture(const CaptureRequest& request,
                            std::function<void(const CaptureResult&)> done) {
    // Runs a request that is already built, with no parsing step.
    m_captures->run(request, std::move(done));
}

void RemoteControl::serve(const QString& kind, const QVariantMap& options,
                          std::function<void(const CaptureResult&)> done) {
    QString why;
    const std::optional<CaptureRequest> request = CaptureRequest::fromMap(kind, options, &why);
    if (!request)
        return done({CaptureRequest::Outcome::Usage, why});
    m_captures->run(*request, std::move(done));
}
