#include "app/Startup.h"

#include "accounts/AccountStore.h"
#include "accounts/KeychainVault.h"
#include "addressbook/BackgroundAddressBook.h"
#include "app/Convert.h"
#include "app/DataPages.h"
#include "app/MailboxWindows.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "common/QtPrompter.h"
#include "compose/ComposePage.h"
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
#include <QSessionManager>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstdio>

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

} // namespace

int runPictavo(int& argc, char** argv) {
    if (argc >= 2 && qstrcmp(argv[1], "--convert") == 0)
        return convert(argc, argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationName(QStringLiteral("Pictavo"));
    QApplication::setApplicationVersion(QStringLiteral("2.0"));
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per user: a later start hands its request to the running
    // copy and ends before it touches a window, a file or a setting.
    QStringList files;
    for (const QString& file : app.arguments().mid(1))
        files << QFileInfo(file).absoluteFilePath(); // the running copy has another folder
    SingleInstance instance(QFileInfo(QApplication::applicationFilePath()).fileName());
    if (!instance.tryLock()) {
        QString why;
        if (!instance.sendToRunning(files, 5000, &why))
            std::fprintf(stderr, "pictavo: %s\n", qPrintable(why));
        return 0;
    }
    // Only now: a later copy must not zero the running copy's block.
    SharedCaptureBlock captureBlock;
    captureBlock.unlinkOnRelease(true);
    instance.listen();

    QString tempError;
    const QString tempFolder = TempFolder::ensure(&tempError);

    auto splash = std::make_unique<SplashScreen>();
    splash->showPainted();
    QThread::msleep(splashMilliseconds());

    QtPrompter prompter;
    XdgDesktopShell shell;
    KeychainVault keyring;
    Preferences prefs;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kestrova"),
                       QStringLiteral("Pictavo"));
    HelpLinks links;
    links.load(settings);

    // The capture facilities of the desktop (none off X11).
    const std::unique_ptr<ScreenSource> screen = createX11ScreenSource();
    const std::unique_ptr<WindowSystem> windows = createX11WindowSystem();
    const std::unique_ptr<GlobalHotKeys> hotKeys = createX11GlobalHotKeys();

    // The message store lives for the whole run; it opens after the settings.
    MessageStore dataModule(tempFolder);
    // The desktop's address books, read once by a worker while start-up goes
    // on; the subject builder with the projects it saves at once.
    BackgroundAddressBook systemBook(desktopSources(settings));
    SubjectDialog subjectBuilder(prompter, settings);
    MainWindow::Services services{prompter,      prefs,      shell,        links,
                                  helpFolders(), tempFolder, screen.get(), windows.get(),
                                  hotKeys.get(), &dataModule};
    services.systemBook = &systemBook;
    services.subject = &subjectBuilder;
    MainWindow main(std::move(services));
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
    if (!tempError.isEmpty())
        prompter.warning(QStringLiteral("Unable to create the temporary folder:\r") + tempError);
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
    if (!files.isEmpty())
        main.openFiles(files);
    if (qEnvironmentVariableIsSet("PICTAVO_EXIT_WHEN_READY"))
        QTimer::singleShot(0, &main, &MainWindow::shutDown);
    // A first start, or an account without a server or a sender, goes to the
    // account setup as soon as the loop runs (after a shutdown asked for
    // above, nothing opens).
    QTimer::singleShot(0, &main, [&main] {
        if (!main.shuttingDown())
            main.compose().ensureAccountSetUp();
    });

    const int rc = dataOpen ? app.exec() : 0;

    // The preferences are written first, then the window's layout, then
    // the temporary files of the run go.
    if (storeOpen || store.open()) {
        store.save(prefs, [&] { accounts.save(main.properties().accounts()); });
        main.savePlacement(store);
    }
    main.deleteTemporaryFiles();
    TempFolder::releaseFallback();
    return rc;
}
