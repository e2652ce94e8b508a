#include "common/QtPrompter.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, messageText(text), buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtPrompter::error(const QString& text) {
    show(m_parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void QtPrompter::warning(const QString& text) {
    show(m_parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

void QtPrompter::information(const QString& text) {
    show(m_parent, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
}

Prompter::Answer QtPrompter::confirm(const QString& text, Buttons buttons) {
    QMessageBox::StandardButtons set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == Buttons::YesNoCancel)
        set |= QMessageBox::Cancel;
    switch (show(m_parent, QMessageBox::Question, QStringLiteral("Confirm"), text, set)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Escape or the close box on a Yes/No box counts as No, as users expect.
        return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
    }
}

std::optional<QString> QtPrompter::input(const QString& caption, const QString& prompt,
                                         const QString& value, int maxLength) {
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    if (maxLength > 0) {
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setMaxLength(maxLength);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtPrompter::openFileName(const QString& title, const QString& folder,
                                 const QString& filter) {
    return QFileDialog::getOpenFileName(m_parent, title, folder, filter);
}

QString QtPrompter::saveFileName(const QString& title, const QString& folder,
                                 const QString& fileName, const QString& filter) {
    return QFileDialog::getSaveFileName(m_parent, title, QDir(folder).filePath(fileName), filter);
}
