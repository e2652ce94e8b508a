/*
 * The notice shown once about hot keys the desktop binds itself. showOnce() decides whether it is
 * due, records that it was shown, and builds the command lines from the preferences. The dialog
 * shows the fixed explanation above a read-only box holding those lines, and copies them on
 * request.
 */
#include "app/KeyBindingsNotice.h"

#include "app/DesktopKeyBindings.h"
#include "platform/GlobalHotKeys.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

KeyBindingsNotice::KeyBindingsNotice(const QString& commands, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Pictavo hot keys"));
    auto* text = new QLabel(DesktopKeyBindings::explanation(), this);
    text->setWordWrap(true);
    m_commands = new QPlainTextEdit(commands, this);
    m_commands->setObjectName(QStringLiteral("keyBindingCommands"));
    m_commands->setAccessibleName(QStringLiteral("Key binding commands"));
    m_commands->setReadOnly(true);
    m_commands->setMinimumWidth(460);
    // The box is capped at five lines, which fits the two bindings.
    m_commands->setMaximumHeight(m_commands->fontMetrics().lineSpacing() * 5);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // A button with ActionRole leaves the dialog open when clicked, unlike Ok, which closes it.
    auto* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyCommandsButton"));
    copy->setAccessibleName(QStringLiteral("Copy the commands"));
    connect(copy, &QPushButton::clicked, this, &KeyBindingsNotice::copyCommands);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_commands);
    layout->addWidget(buttons);
}

void KeyBindingsNotice::copyCommands() {
    // The copy is exactly the text that was passed in, since the box is read-only.
    QGuiApplication::clipboard()->setText(m_commands->toPlainText());
}

KeyBindingsNotice* KeyBindingsNotice::showOnce(QSettings& settings, const Preferences& prefs,
                                               const GlobalHotKeys* keys, QWidget* parent) {
    // A null `keys`, a backend that binds keys itself, or the flag already set gives nullptr.
    if (!keys || keys->bindsKeys() || settings.value(QLatin1String(ShownKey)).toBool())
        return nullptr;
    // The flag is written before the dialog is shown, so a notice closed unread is not shown
    // again.
    settings.setValue(QLatin1String(ShownKey), true);
    const QString commands = DesktopKeyBindings::commandLines(
        DesktopKeyBindings::bindings(prefs, DesktopKeyBindings::program()));
    auto* notice = new KeyBindingsNotice(commands, parent);
    // The dialog is not modal and deletes itself on close, so the returned pointer must not be
    // kept past that.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
    return notice;
}
