#include "app/Startup.h"

#include "accounts/AccountStore.h"
#include "accounts/KeychainVault.h"
#include "addressbook/BackgroundAddressBook.h"
#include "app/BusCapture.h"
#include "app/CommandCaptures.h"
#include "app/CommandLine.h"
#include "app/Convert.h"
#include "app/DataPages.h"
#include "app/KeyBindingsNotice.h"
#include "app/MailboxWindows.h"
#include "app/MainWindow.h"
#include "app/RemoteControl.h"
#include "app/SessionKeeper.h"
#include "app/SplashScreen.h"
#include "common/QtPrompter.h"
#include "compose/ComposePage.h"
#include "platform/CapturePlatform.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopShell.h"
#include "platform/GlobalHotKeys.h"
#include "platform/ScreenSource.h"
#include "platform/SharedCaptureBlock.h"
#include "platform/SingleInstance.h"
#include "platform/TempFolder.h"
#include "platform/WindowSystem.h"
#include "platform/X11UserMessages.h"
#include "settings/FontNameBox.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"
#include "settings/SettingsStore.h"
#include "store/DataFolder.h"
#include "store/DataFolderDialog.h"
#include "store/MessageStore.h"
#include "subject/SubjectDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSessionManager>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int splashMilliseconds() {
    // Tests and start-up measurements shorten the splash.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PICTAVO_SPLASH_MS", &ok);
    return ok && ms >= 0 ? ms : 1500;
}

// The folder documents go to when none is set, or the set one is gone.
QString defaultDocumentsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    const QString folder = QDir(base).filePath(QStringLiteral("Pictavo"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

QStringList helpFolders() {
    return {QCoreApplication::applicationDirPath(), QStringLiteral(PICTAVO_DOC_DIR),
            QDir::currentPath()};
}

} // namespace

namespace {

// The preferences, read without touching the store.
Preferences storedPreferences() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"),
                       QStringLiteral("Pictavo"));
    SettingsStore store(settings);
    Preferences prefs;
    store.loadPreferences(prefs);
    return prefs;
}

int convert(int& argc, char** argv) {
    // No window and no display: the offscreen platform still gives fonts
    // and painting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runConvert(app.arguments().mid(2), storedPreferences());
}

void printError(const QString& text) {
    std::fprintf(stderr, "pictavo: %s\n", qPrintable(text));
}

// The files that can be opened; each other one is named on stderr with the
// system's reason, before any window could show a dialog for it.
QStringList openableFiles(const QStringList& files) {
    QStringList openable;
    for (const QString& file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        QString why;
        if (fd < 0)
            why = QString::fromLocal8Bit(std::strerror(errno));
        else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            why = QStringLiteral("not a regular file");
        if (fd >= 0)
            ::close(fd);
        if (why.isEmpty())
            openable << file;
        else
            printError(QStringLiteral("cannot open %1: %2").arg(file, why));
    }
    return openable;
}

// Without a display Qt would abort; say so instead.
bool displayAvailable() {
    if (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return true;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland");
}

// The name the lock and the socket go by: the executable's, whatever link
// started it, as every copy must agree on it.
QString instanceName(const char* argv0) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(self.isEmpty() ? QString::fromLocal8Bit(argv0) : self).fileName();
}

int reportCapture(const CaptureResult& result) {
    if (result.outcome != CaptureRequest::Outcome::Captured && !result.message.isEmpty())
        printError(result.message);
    return int(result.outcome);
}

// Hands a capture to the running copy and waits for its answer.
int captureInRunningCopy(SingleInstance& instance, const CaptureRequest& request, int timeoutMs) {
    QVariantMap answer;
    QString why;
    if (!instance.sendRequest(RemoteControl::captureMessage(request), &answer, timeoutMs, &why)) {
        printError(why);
        return int(CaptureRequest::Outcome::Failed);
    }
    return reportCapture(CaptureResult::fromMap(answer));
}

// A later start: the request goes to the running copy, and this copy ends
// before it touches a window, a file or a setting.
int handToRunningCopy(int& argc, char** argv, const CommandLine& line, SingleInstance& instance) {
    QCoreApplication app(argc, argv);
    if (line.action == CommandLine::Action::Capture)
        return captureInRunningCopy(instance, line.capture, 5000);
    const QStringList files = openableFiles(line.files);
    if (files.isEmpty() && !line.files.isEmpty())
        return int(CaptureRequest::Outcome::Failed);
    QString why;
    if (!instance.sendToRunning(files, 5000, &why))
        printError(why);
    return 0;
}

// A capture that leaves the program running, with no copy running yet:
// one starts into the tray and this command waits for its answer, as it
// would with a copy that had been running all along.
int captureInNewCopy(int& argc, char** argv, const CommandLine& line) {
    QCoreApplication app(argc, argv);
    if (const std::optional<CaptureResult> answer = BusCapture::request(line.capture, 60000))
        return reportCapture(*answer);
    // Not on our output: a script reading it would wait for the new copy
    // to end.
    QProcess copy;
    copy.setProgram(QCoreApplication::applicationFilePath());
    copy.setArguments({QStringLiteral("--background")});
    copy.setStandardInputFile(QProcess::nullDevice());
    copy.setStandardOutputFile(QProcess::nullDevice());
    copy.setStandardErrorFile(QProcess::nullDevice());
    if (!copy.startDetached()) {
        printError(QStringLiteral("cannot start %1").arg(QCoreApplication::applicationFilePath()));
        return int(CaptureRequest::Outcome::Failed);
    }
    SingleInstance instance(instanceName(argv[0]));
    // The new copy opens its data and settings first.
    return captureInRunningCopy(instance, line.capture, 60000);
}

int runProgram(int& argc, char** argv, const CommandLine& line, SingleInstance& instance);

} // namespace

int runPictavo(int& argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments, QDir::currentPath());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(qPrintable(CommandLine::version()), stdout);
        return 0;
    case CommandLine::Action::Invalid:
        printError(line.error);
        std::fputs(qPrintable(QStringLiteral("\n") + CommandLine::usage()), stderr);
        return int(CaptureRequest::Outcome::Usage);
    case CommandLine::Action::Convert:
        return convert(argc, argv);
    case CommandLine::Action::Run:
    case CommandLine::Action::Capture:
        break;
    }

    // One copy per user: a later start hands its request to the running
    // copy and ends.
    auto instance = std::make_unique<SingleInstance>(instanceName(argv[0]));
    if (!instance->tryLock())
        return handToRunningCopy(argc, argv, line, *instance);
    const CaptureRequest& capture = line.capture;
    if (line.action == CommandLine::Action::Capture && !displayAvailable()) {
        printError(QStringLiteral("no display to capture (DISPLAY is not set)"));
        return int(CaptureRequest::Outcome::Failed);
    }
    if (line.action == CommandLine::Action::Capture &&
        (capture.edit || capture.output.isEmpty() || capture.clipboard)) {
        // The clipboard too needs a program that stays: on X11 its
        // content lives in the process that put it there.
        instance.reset();
        return captureInNewCopy(argc, argv, line);
    }
    CommandLine run = line;
    if (run.action == CommandLine::Action::Run && !run.files.isEmpty()) {
        run.files = openableFiles(run.files);
        if (run.files.isEmpty())
            return int(CaptureRequest::Outcome::Failed);
    }
    if (!displayAvailable()) {
        printError(QStringLiteral("no display to run on (DISPLAY is not set)"));
        return int(CaptureRequest::Outcome::Failed);
    }
    return runProgram(argc, argv, run, *instance);
}

namespace {

// Without a session bus address, the first client of D-Bus would start a
// bus of its own (dbus-launch): a second or more of the start, for a bus no
// notification service or other program is on.  The desktop's bus is at
// its usual place, or there is none.
void useDesktopSessionBus() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = "/run/user/" + QByteArray::number(::getuid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
}

int runProgram(int& argc, char** argv, const CommandLine& line, SingleInstance& instance) {
    useDesktopSessionBus();
    // A capture for a file only: the program starts hidden, writes the file
    // and ends.
    const bool captureOnly = line.action == CommandLine::Action::Capture;
    const bool hidden = captureOnly || line.background;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Pictavo"));
    QApplication::setApplicationVersion(QStringLiteral("2.0"));
    // Lets the desktop match the windows to the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrova.Pictavo"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList& files = line.files;
    // Only now: a later copy must not zero the running copy's block.
    SharedCaptureBlock captureBlock;
    captureBlock.unlinkOnRelease(true);
    instance.listen();

    QString tempError;
    const QString tempFolder = TempFolder::ensure(&tempError);

    // No time for the splash, no splash: its picture alone costs a window
    // and an SVG rendering.
    std::unique_ptr<SplashScreen> splash;
    if (const int splashMs = splashMilliseconds(); !hidden && splashMs > 0) {
        splash = std::make_unique<SplashScreen>();
        splash->showPainted();
        QThread::msleep(splashMs);
    }

    QtPrompter prompter;
    XdgDesktopShell shell;
    KeychainVault keyring;
    Preferences prefs;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"),
                       QStringLiteral("Pictavo"));
    HelpLinks links;
    links.load(settings);

    // The capture facilities of the desktop: X11's or the Wayland portals'.
    const CapturePlatform platform = CapturePlatform::forThisSession();
    ScreenSource* const screen = platform.screen.get();
    WindowSystem* const windows = platform.windows.get();
    GlobalHotKeys* const hotKeys = platform.hotKeys.get();

    // The message store lives for the whole run; it opens after the settings.
    MessageStore dataModule(tempFolder);
    // The desktop's address books, read once by a worker while start-up goes
    // on; the subject builder with the projects it saves at once.
    BackgroundAddressBook systemBook(desktopSources(settings));
    SubjectDialog subjectBuilder(prompter, settings);
    MainWindow::Services services{prompter,   prefs,  shell,   links,   helpFolders(),
                                  tempFolder, screen, windows, hotKeys, &dataModule};
    services.systemBook = &systemBook;
    services.subject = &subjectBuilder;
    MainWindow main(std::move(services));
    if (hidden)
        main.startHidden(captureOnly);
    prompter.setParent(&main);
    splash.reset();

    // The preferences, then the main window's own settings.
    SettingsStore store(settings);
    AccountStore accounts(settings, keyring);
    main.properties().setPasswordVault(&keyring);
    const bool storeOpen = store.open();
    if (storeOpen) {
        store.loadPreferences(prefs);
        accounts.load(main.properties().accounts());
        subjectBuilder.loadProjects();
        main.loadHotKeys();
    }
    SettingsEnvironment env{defaultDocumentsFolder(), FontNameBox::installedFamilies(), {}};
    main.loadSettings(store, env, storeOpen);
    // Settings are written as they change; the unsaved tabs are kept for
    // the next start, and the desktop's signals end the run cleanly.
    SessionKeeper keeper({main, prompter, tempFolder, [&] {
                              if (storeOpen || store.open()) {
                                  store.save(prefs,
                                             [&] { accounts.save(main.properties().accounts()); });
                                  main.savePlacement(store);
                              }
                          }});
    if (!tempError.isEmpty())
        prompter.warning(QStringLiteral("Unable to create the temporary folder:\r") + tempError);
    if (!captureOnly && storeOpen)
        KeyBindingsNotice::showOnce(settings, prefs, hotKeys, &main);
    systemBook.whenLoaded(&main, [&prompter, &systemBook] {
        for (const QString& problem : systemBook.warnings())
            prompter.warning(problem);
    });

    // The data module: the data folder found, made at the first start, or
    // chosen by the user while hot keys wait; refusing to choose ends the run.
    DataFolder::StartupHooks dataHooks;
    dataHooks.setStartupPrompt = [&main](bool on) { main.busy().StartupPrompt = on; };
    dataHooks.chooseFolder = [&] {
        DataFolderDialog dialog(dataModule, prompter, settings, &main);
        dialog.exec();
    };
    const bool dataOpen = DataFolder::openAtStartup(dataModule, settings, prompter, dataHooks) ==
                          DataFolder::StartupResult::Opened;
    if (dataOpen)
        installDataPages(main.properties(), dataModule, prompter, settings, &prefs.PVFolder);
    main.mailboxes().setSettings(&settings);

    X11UserMessages userMessages(quint32(main.winId()), [&main](quint32 m, quint32 w, quint32 l) {
        main.userMessage(m, w, l);
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &main,
                     &MainWindow::openFiles);
    // Captures and files from a later start or the session bus.  Where a
    // capture went to a file or the clipboard unseen, RemoteControl's
    // delivered() carries what the desktop's notification should say.
    RemoteControl remote(main, prefs, instance, settings);
    DesktopNotifier notifier;
    QObject::connect(&remote, &RemoteControl::delivered, &main,
                     [&notifier](const QString& summary, const QString& body) {
                         notifier.notify(summary, body);
                     });
    if (QString why; !captureOnly && !remote.startBus(&why))
        printError(QStringLiteral("not on the session bus: %1").arg(why));
    // exit(), not quit(): quit() would first ask every window to close, and
    // the main window refuses that by design.
    QObject::connect(
        &main, &MainWindow::terminationRequested, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &main,
                     [&main](QSessionManager& sm) {
                         if (!main.queryEndSession())
                             sm.cancel();
                     });
    if (dataOpen && !captureOnly)
        keeper.keepTabs();
    if (!files.isEmpty())
        main.openFiles(files);
    if (qEnvironmentVariableIsSet("PICTAVO_EXIT_WHEN_READY"))
        QTimer::singleShot(0, &main, &MainWindow::shutDown);
    // A first start, or an account without a server or a sender, goes to the
    // account setup as soon as the loop runs (after a shutdown asked for
    // above, nothing opens).
    // Not when started for the tray or a capture: nobody is at the window.
    if (!hidden) {
        QTimer::singleShot(0, &main, [&main] {
            if (!main.shuttingDown())
                main.compose().ensureAccountSetUp();
        });
    }
    if (captureOnly) {
        QTimer::singleShot(0, &main, [&remote, &line] {
            remote.capture(line.capture, [](const CaptureResult& result) {
                QCoreApplication::exit(reportCapture(result));
            });
        });
    }

    const int rc = dataOpen ? app.exec() : 0;

    // The preferences are written first, then the window's layout, then
    // the temporary files of the run go.
    keeper.settingsWriter().writeNow(true);
    keeper.finish();
    main.deleteTemporaryFiles();
    TempFolder::releaseFallback();
    return rc;
}

} // namespace
