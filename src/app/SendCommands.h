#pragma once

#include "packaging/BodyText.h"
#include "packaging/Packager.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ComposeFields;
class ImageTab;
class ImageTabs;
class MailClient;
class MainCommands;
class Prompter;
class MessageStore;
struct EmailAccount;
struct Preferences;

// Sending the image tabs: the "Send" command, packing the pictures with
// their comments into JPEG files or an archive, handing the message to the
// desktop's mail client or putting it into the Outbox, and "Zip All".
// Packing runs on worker threads while the window stays live, with the
// commands that must wait greyed.
class SendCommands : public QObject {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        Preferences& prefs;
        ImageTabs& tabs;
        MainCommands& commands;
        QString tempFolder;
        QString stub; // the self-extracting stub beside the program
        // Null: the desktop's mail client through xdg-email.
        MailClient* mailClient = nullptr;
        // The current sender account; the message store (null while closed).
        std::function<const EmailAccount&()> account;
        std::function<MessageStore*()> dataModule;
        std::function<void()> endCommentEdit;
        std::function<void()> drawMode;
        // The preferences with their page "General" only; true on OK.
        std::function<bool()> showGeneralPreferences;
    };
    SendCommands(Host host, QObject* parent = nullptr);
    ~SendCommands() override;

    // The compose page ("EMail") the message is read from; null until one
    // exists, and sending says so.
    void setCompose(ComposeFields* compose) { m_compose = compose; }
    // Opens the Outbox window after a message was queued; may stay empty.
    void setShowOutbox(std::function<void()> showOutbox) { m_showOutbox = std::move(showOutbox); }
    // The given tabs and their comments as the comment list shows them, for
    // the body; set by the window that owns both.
    using BodyTabs = std::function<QList<BodyText::Tab>(const QList<ImageTab*>&)>;
    void setBodyTabs(BodyTabs bodyTabs) { m_bodyTabs = std::move(bodyTabs); }

    // Packing is under way.
    bool busy() const { return m_busy; }
    // What the last send put into the body.
    const QStringList& bodyLines() const { return m_bodyLines; }
    const QString& bodyText() const { return m_bodyText; }

    static constexpr const char* NoImagesText = "There are no images to send.";
    static constexpr const char* SelectTabText =
        "You need to select the tab of the image you want to send.";
    static constexpr const char* NoRecipientText = "Message recipients (\"TO\") not defined.";
    static constexpr const char* NoSenderText = "\"Email address\" field not defined.";
    static constexpr const char* NoFolderText = "Cannot create attachment temporary directory";
    static constexpr const char* NoClientText =
        "No desktop mail client could be started, so the message was not sent.";

Q_SIGNALS:
    // The status line's text; empty clears it.
    void statusChanged(const QString& text);
    void progressChanged(int percent);
    // Packing starts (true) or ends: the commands that must wait grey.
    void busyChanged(bool busy);

public Q_SLOTS:
    // tag 1: all images, 2: the current one, 0: the Send button itself.
    void send(int tag = 0);
    // 1 all, 2 current; true when the Outbox window shall open.
    bool sendImages(int which);
    void zipAll();

public:
    bool sendByMailClient(int which);
    bool sendToOutbox(int which);
    // `name` exists: true to replace it.
    bool confirmOverwrite(const QString& name);
    void showZipProgress(int percent);

private:
    struct Busy;
    // 1 all tabs, 2 the current one.
    QList<ImageTab*> tabsToSend(int which) const;
    void buildBody(int which);
    QList<Packager::Image> imagesToSend(int which);
    Packager::Options options() const;
    std::optional<Packager::Package> packImages(int which);
    void cleanUpPackage(const Packager::Package& package);
    bool recipientsGiven(const std::function<bool()>& given);
    // Every address of the message can be sent to.
    bool recipientsValid();
    void handOver(const QString& body, const QStringList& files);
    template <class Work> auto offThread(Work work) -> decltype(work());

    Host m_host;
    std::unique_ptr<MailClient> m_ownClient;
    MailClient* m_client = nullptr;
    ComposeFields* m_compose = nullptr;
    std::function<void()> m_showOutbox;
    BodyTabs m_bodyTabs;
    bool m_busy = false;
    QStringList m_bodyLines;
    QString m_bodyText;
};
