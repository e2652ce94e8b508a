/*
 * Runs the Send and Zip All commands over the image tabs. Each send goes through send(), which
 * checks the sender account and the tabs and picks which tabs go out; sendImages() then builds the
 * body and either packs the pictures and hands them to a mail client, or queues them in the
 * message store's Outbox. Packing runs on a worker thread inside a nested event loop, so the
 * window keeps working. While it runs, Busy sets m_busy, and send() and zipAll() return at once
 * instead of starting a second packing. setCompose() must have been called before a send, or
 * sendImages() only reports the missing compose page.
 */
#include "app/SendCommands.h"

#include "accounts/EmailAccount.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "app/MainState.h"
#include "common/Prompter.h"
#include "document/ImageTab.h"
#include "mail/ComposeFields.h"
#include "mail/MailMessage.h"
#include "mail/RecipientFields.h"
#include "packaging/BodyText.h"
#include "packaging/HandOver.h"
#include "packaging/MailFiles.h"
#include "platform/MailClient.h"
#include "settings/Preferences.h"
#include "store/MessageStore.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <QToolButton>

// Greys the waiting commands and shows the hourglass for one packing.
struct SendCommands::Busy {
    // Sets m_busy before emitting, so a slot that reads busy() on busyChanged(true) already sees
    // true.
    explicit Busy(SendCommands& owner)
        : m_owner(owner) {
        m_owner.m_busy = true;
        Q_EMIT m_owner.busyChanged(true);
    }
    // The signal goes out before the flag is cleared, so a slot that reads busy() on
    // busyChanged(false) still sees true.
    ~Busy() {
        Q_EMIT m_owner.busyChanged(false);
        m_owner.m_busy = false;
    }
    SendCommands& m_owner;
    BusyCursor m_cursor;
};

// When the host gives no mail client, one is made and owned here; m_client then points to either
// the host's client or m_ownClient.
SendCommands::SendCommands(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    m_client = m_host.mailClient;
    if (!m_client) {
        auto own = std::make_unique<XdgMailClient>();
        m_client = own.get();
        m_ownClient = std::move(own);
    }
    MainCommands& c = m_host.commands;
    // Both "all" actions send tag 1, both "current" actions send tag 2, and the button sends 0,
    // which send() treats on its own.
    connect(c.action(Command::SendAllImages), &QAction::triggered, this, [this] { send(1); });
    connect(c.action(Command::SendAll), &QAction::triggered, this, [this] { send(1); });
    connect(c.action(Command::SendCurrentImage), &QAction::triggered, this, [this] { send(2); });
    connect(c.action(Command::Send), &QAction::triggered, this, [this] { send(2); });
    connect(&c, &MainCommands::sendButtonClicked, this, [this] { send(0); });
    connect(c.action(Command::zipAll), &QAction::triggered, this, &SendCommands::zipAll);
}

SendCommands::~SendCommands() = default;

// Blocks the caller until the work returns, while the nested loop keeps serving events, which is
// why m_busy guards the entry points. The result sits in an optional, so work results without a
// default constructor are allowed.
template <class Work> auto SendCommands::offThread(Work work) -> decltype(work()) {
    // The window keeps handling its events while the worker packs; the
    // progress reaches the bar through queued calls.
    std::optional<decltype(work())> result;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(work()); }));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The finished signal may arrive before the thread has fully returned; waiting here keeps the
    // unique_ptr from destroying a running QThread.
    thread->wait();
    // Delivers the progress calls still queued from the worker, so none of them lands after the
    // caller has reset the bar to 0.
    QCoreApplication::sendPostedEvents(this);
    return std::move(*result);
}

// Example: with "send asks which" off and three tabs, none current, the user is asked to pick a
// tab and nothing is sent. With one tab, that tab is activated and sent as the current one.
void SendCommands::send(int tag) {
    if (m_busy)
        return;
    if (m_host.endCommentEdit)
        m_host.endCommentEdit();
    // Only the own-Outbox path needs these. From is checked before the SMTP server, so only the
    // first gap is reported before General is shown.
    if (!m_host.prefs.UseDefaultEmailClient) {
        const EmailAccount& account = m_host.account();
        const QString missing =
            account.FromEmail.isEmpty()    ? QStringLiteral("Enter Your Email Address.")
            : account.SMTPServer.isEmpty() ? QStringLiteral("Enter SMTP server name.")
                                           : QString();
        if (!missing.isEmpty()) {
            m_host.prompter.error(missing);
            m_host.showGeneralPreferences();
            return;
        }
    }
    ImageTabs& tabs = m_host.tabs;
    if (tabs.count() == 0) {
        m_host.prompter.error(QLatin1String(NoImagesText));
        return;
    }
    bool outbox = false;
    // In this mode the button (tag 0) does nothing, and only a menu tag, 1 or 2, sends.
    if (m_host.commands.sendAsksWhich()) {
        if (tag == 0)
            return; // the menu asks which
        outbox = sendImages(tag);
    } else if (tabs.currentTab() || tabs.count() < 2) {
        if (tabs.count() == 1)
            tabs.activate(0);
        outbox = sendImages(2);
    } else {
        m_host.prompter.information(QLatin1String(SelectTabText));
        return;
    }
    // The Outbox window opens only when the chosen path reports a queued message and a handler was
    // set.
    if (outbox && m_showOutbox)
        m_showOutbox();
}

// The body is built before either path, so both read the same m_bodyLines and m_bodyText.
bool SendCommands::sendImages(int which) {
    if (!m_compose) {
        m_host.prompter.error(QStringLiteral("There is no compose page to take the recipients "
                                             "and the subject from."));
        return false;
    }
    buildBody(which);
    return m_host.prefs.UseDefaultEmailClient ? sendByMailClient(which) : sendToOutbox(which);
}

// Without a body-tabs handler, the body holds only the compose page's memo lines.
void SendCommands::buildBody(int which) {
    // Only the comments of the pictures that go out: notes on the other
    // tabs are not for these recipients.
    const QList<BodyText::Tab> tabs =
        m_bodyTabs ? m_bodyTabs(tabsToSend(which)) : QList<BodyText::Tab>();
    m_bodyLines = BodyText::bodyLines(m_compose->bodyMemoLines(), tabs);
    m_bodyText = BodyText::join(m_bodyLines);
}

// 1 gives every tab in tab order. Any other value gives the current tab, or an empty list when
// there is none.
QList<ImageTab*> SendCommands::tabsToSend(int which) const {
    QList<ImageTab*> chosen;
    if (which == 1) {
        for (int i = 0; i < m_host.tabs.count(); ++i)
            chosen << m_host.tabs.at(i);
    } else if (ImageTab* current = m_host.tabs.currentTab()) {
        chosen << current;
    }
    return chosen;
}

// The comments are redrawn before displayImage() is read, so the image that is taken includes
// them.
QList<Packager::Image> SendCommands::imagesToSend(int which) {
    QList<Packager::Image> images;
    for (ImageTab* tab : tabsToSend(which)) {
        // What goes out is the picture as shown: redactions and comments in.
        tab->redrawComments();
        images.append({tab->backingFile(), tab->displayImage()});
    }
    return images;
}

// Without a compose page, the subject in the options stays empty.
Packager::Options SendCommands::options() const {
    Packager::Options o;
    o.sendFormat = m_host.prefs.Format;
    o.jpegQuality = m_host.prefs.JpegQuality;
    o.tempFolder = m_host.tempFolder;
    o.stub = m_host.stub;
    if (m_compose)
        o.subject = m_compose->subject();
    return o;
}

// Expects m_compose to be set, which sendImages() checks. The subject is cut to 160 characters
// before options() copies it, so the archive name and the message subject use the same text.
std::optional<Packager::Package> SendCommands::packImages(int which) {
    if (m_compose->subject().size() > 160)
        m_compose->setSubject(m_compose->subject().left(160));
    const Packager::Options o = options();
    const QList<Packager::Image> images = imagesToSend(which);

    // The question comes before the worker starts: it needs the window.
    bool replace = true;
    if (o.sendFormat == ArchiveFormat::SelfExtracting && !o.subject.isEmpty()) {
        // chopped(4) drops the last four characters, so a path ending in ".zip" becomes the same
        // name ending in ".exe".
        const QString target = Packager::archivePath(o).chopped(4) + QStringLiteral(".exe");
        if (QFileInfo::exists(target)) {
            replace = confirmOverwrite(QFileInfo(target).fileName());
            // Gone before the new one is made: an archive that then fails
            // must not leave the old one to be sent in its place.
            if (replace)
                QFile::remove(target);
        }
    }
    Packager::Callbacks callbacks;
    // Called on the worker thread, so the update is posted to this object's thread rather than
    // made directly.
    callbacks.progress = [this](int percent) {
        QMetaObject::invokeMethod(this, [this, percent] { showZipProgress(percent); });
    };
    // A "No" here also makes the packer refuse to replace any existing file it meets.
    callbacks.overwrite = [replace](const QString&) { return replace; };
    if (o.sendFormat != ArchiveFormat::NoCompression)
        Q_EMIT statusChanged(QStringLiteral("Zipping..."));

    QString why;
    std::optional<Packager::Package> package;
    {
        // The scope ends before any error is shown, so the commands are enabled again while the
        // message box is open.
        Busy busy(*this);
        package = offThread([&] { return Packager::packImages(images, o, callbacks, &why); });
    }
    // No package at all: only the status line and the bar are reset. A failed package is reported
    // here but left for the caller to clean up.
    if (!package) {
        cleanUpPackage({});
        m_host.prompter.error(why);
    } else if (package->failed) {
        m_host.prompter.error(package->problem);
    }
    return package;
}

// Besides the Packager's own cleanup, clears the status text and sets the bar back to 0.
void SendCommands::cleanUpPackage(const Packager::Package& package) {
    Packager::cleanUpPackage(package);
    Q_EMIT statusChanged(QString());
    showZipProgress(0);
}

bool SendCommands::confirmOverwrite(const QString& name) {
    return m_host.prompter.confirm(name + QStringLiteral(" already exists, overwrite?"),
                                   Prompter::Buttons::YesNo) == Prompter::Answer::Yes;
}

void SendCommands::showZipProgress(int percent) {
    Q_EMIT progressChanged(percent);
}

// Repeats until the check passes. Each round shows the error and lets the compose page resolve the
// recipients, and gives up when that resolution returns false.
bool SendCommands::recipientsGiven(const std::function<bool()>& given) {
    while (!given()) {
        m_host.prompter.error(QLatin1String(NoRecipientText));
        if (!m_compose->resolveRecipients())
            return false;
    }
    return true;
}

// Counts invalid addresses over To, Cc and Bcc. When any are found, the recipients are resolved
// once and counted again.
bool SendCommands::recipientsValid() {
    const auto invalid = [this] {
        return RecipientFields::invalidCount(m_compose->recipients()) +
               RecipientFields::invalidCount(m_compose->ccList()) +
               RecipientFields::invalidCount(m_compose->bccList());
    };
    // The resolution reports them and the picker drops them; a cancelled
    // picker leaves the message unsent.
    return invalid() == 0 || (m_compose->resolveRecipients() && invalid() == 0);
}

// Always returns false, so a hand-over to the mail client never opens the Outbox window. Order:
// recipients, packing, attachment folder, moving the files, cleanup, then the hand-over.
bool SendCommands::sendByMailClient(int which) {
    if (!recipientsGiven([this] { return !m_compose->recipients().isEmpty(); }))
        return false;
    const std::optional<Packager::Package> package = packImages(which);
    // A message without its pictures is not handed on: the user has been
    // told why, and sends again.
    if (!package || package->failed) {
        if (package)
            cleanUpPackage(*package);
        return false;
    }
    QString why;
    // On failure the folder comes back empty and the reason is in why. The moved files also
    // include the existing files named in the attachment list.
    const QString folder = HandOver::makeAttachmentFolder(m_host.tempFolder, &why);
    std::optional<QStringList> files;
    if (folder.isEmpty())
        m_host.prompter.error(QLatin1String(NoFolderText) + QStringLiteral("\r") + why);
    else if (!(files = HandOver::moveInto(folder, package->attachments(),
                                          HandOver::existingFiles(m_compose->attachmentListText()),
                                          &why)))
        m_host.prompter.error(why);
    // Runs whether or not the move succeeded, so the status line and the bar are reset in both
    // cases.
    cleanUpPackage(*package);
    if (!files)
        return false;

    if (m_host.drawMode)
        m_host.drawMode();
    // The signature lines are added to the body only for the mail client; the stored body is left
    // as it is.
    handOver(HandOver::withSignature(m_bodyText, m_host.account().signatureLines()), *files);
    return false;
}

// Missing attachments are reported one by one, but the message is still handed over.
void SendCommands::handOver(const QString& body, const QStringList& files) {
    const MailHandOver message =
        HandOver::make(m_compose->toText(), m_compose->ccText(), m_compose->bccText(),
                       m_compose->subject(), body, files);
    for (const QString& path : message.attachments)
        if (!QFileInfo(path).isFile())
            m_host.prompter.report(QStringLiteral("Attachment not found:"), path);
    // The client may answer after this object is gone; QPointer turns that late callback into a
    // no-op.
    QPointer<SendCommands> self(this);
    m_client->send(message, [self](bool handedOver, const QString& why, const QString& details) {
        // Only a failed hand-over produces a message; success is silent.
        if (handedOver || !self)
            return;
        // What failed and what to do; the tool's own words only on request.
        self->m_host.prompter.errorWithDetails(
            QLatin1String(NoClientText) + QStringLiteral(" (") + why +
                QStringLiteral(")\r\rSet up a mail client as the desktop's program for e-mail, "
                               "or let Pictavo send it from its own Outbox: turn off \"Use "
                               "default email client\" in the preferences."),
            details);
    });
}

// Keeps asking until a sender address exists; cancelling the General page ends the send.
bool SendCommands::sendToOutbox(int which) {
    while (m_host.account().FromEmail.isEmpty()) {
        m_host.prompter.error(QLatin1String(NoSenderText));
        if (!m_host.showGeneralPreferences())
            return false;
    }
    if (const QString why = m_host.account().senderFault(); !why.isEmpty()) {
        m_host.prompter.error(why);
        return false;
    }
    MailMessage message;
    message.From = m_host.account().sender();
    // Invalid addresses are resolved first; only then is an empty To asked about.
    if (!recipientsValid() ||
        !recipientsGiven([this] { return !m_compose->recipients().isEmpty(); }))
        return false;
    MessageStore* store = m_host.dataModule ? m_host.dataModule() : nullptr;
    if (!store || !store->isOpen()) {
        m_host.prompter.error(QStringLiteral("The message store is not open, so the Outbox "
                                             "cannot take the message."));
        return false;
    }
    const std::optional<Packager::Package> package = packImages(which);
    if (!package)
        return false;
    if (package->failed) {
        cleanUpPackage(*package);
        return true;
    }
    for (const QString& file : package->attachments()) {
        // Checks only the file name, not the folder. The message shows the first and last 20
        // characters of the full path.
        if (QFileInfo(file).fileName().size() > 249) {
            m_host.prompter.information(
                QStringLiteral("The length of filename \"%1...%2\" exceed 249 characters.\r\n\r\n"
                               "In order to attach this file please rename it and try again.\r\n"
                               "The new filename must be less or equal to 249 characters.")
                    .arg(file.left(20), file.right(20)));
            cleanUpPackage(*package);
            return false;
        }
        // Packed files are added as temporary attachments and the user's own files as user
        // attachments, in that order.
        message.attachments << MailAttachment::temp(file);
    }
    for (const QString& file : HandOver::existingFiles(m_compose->attachmentListText()))
        message.attachments << MailAttachment::user(file);
    message.Recipients = m_compose->recipients();
    message.CCList = m_compose->ccList();
    message.BccList = m_compose->bccList();
    message.Subject = m_compose->subject();
    // The signature lines are appended after the body lines built by buildBody().
    message.Body = m_bodyLines + m_host.account().signatureLines();
    if (const QString why = RecipientFields::messageFault(message); !why.isEmpty()) {
        // The resolution has dropped every address it could not take, so
        // this is one that slipped past it; it never reaches the Outbox.
        m_host.prompter.error(why);
        cleanUpPackage(*package);
        return false;
    }
    if (m_host.drawMode)
        m_host.drawMode();

    // drawMode has already run at this point, even when storing then fails.
    const StoreResult stored = store->storeMessage(Mailbox::Outbox, message);
    if (!stored) {
        // Nothing was queued: the pictures stay where they are for another try.
        m_host.prompter.error(
            QStringLiteral("The message could not be put into the Outbox: %1\r\r"
                           "The packed pictures are kept: %2")
                .arg(stored.error, package->attachments().join(QStringLiteral(", "))));
        // Only the status line and the bar are reset here; cleanUpPackage is skipped, so the
        // packed files stay in place.
        Q_EMIT statusChanged(QString());
        showZipProgress(0);
        return false;
    }
    // The packed files are handed to cleanup only after the store has accepted the message.
    cleanUpPackage(*package);
    return true;
}

// Always packs every tab into one archive at the path the user picks; a cancelled dialog returns
// an empty path and nothing happens.
void SendCommands::zipAll() {
    if (m_busy)
        return;
    const QString target = m_host.prompter.saveFileName(
        QStringLiteral("Create archive file"), QString(), QString(),
        QStringLiteral("WinZip files (*.zip);;SelfExtracted files (*.exe)"));
    if (target.isEmpty())
        return;
    // The entries are named as a send names its attachments, after the tabs.
    const QList<Packager::Image> images = imagesToSend(1);
    Packager::Callbacks callbacks;
    callbacks.progress = [this](int percent) {
        QMetaObject::invokeMethod(this, [this, percent] { showZipProgress(percent); });
    };
    // The save dialog has asked about replacing the file already.
    callbacks.overwrite = [](const QString&) { return true; };
    const Packager::Options o = options();
    QString why;
    bool written = false;
    {
        Busy busy(*this);
        written = offThread([&] { return Packager::zipAll(images, target, o, callbacks, &why); });
    }
    // The bar is reset whether or not the archive was written; only a failure is reported.
    showZipProgress(0);
    if (!written)
        m_host.prompter.error(why);
}
