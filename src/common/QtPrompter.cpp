/*
 * Shows each Prompter request as a modal Qt dialog over m_parent. Every message box goes through
 * one helper, which converts line breaks, adds optional details, strips the minimize and maximize
 * buttons and returns the pressed button. The callers only choose the icon, caption and buttons,
 * and turn that button into an Answer, a bool or nothing. Input, choice, file and colour requests
 * use QInputDialog, QFileDialog and QColorDialog, and report a cancel as nullopt or an empty
 * string.
 */
#include "common/QtPrompter.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// Returns the standard button that closed the box, as exec() reports it.
QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 const QString& details = {}) {
    QMessageBox box(icon, caption, messageText(text), buttons, parent);
    // Details are set only when there are some, so only those boxes get a Show Details button.
    if (!details.isEmpty())
        box.setDetailedText(messageText(details));
    // A message has a title and a close box, nothing to minimize or maximize.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Application-modal: no window of the program takes input until the box is closed.
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtPrompter::error(const QString& text) {
    show(m_parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void QtPrompter::errorWithDetails(const QString& text, const QString& details) {
    show(m_parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, details);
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
    // Any result other than Yes or No lands in the default branch.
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

// The icon picks both the box's look and its caption; any button but OK, Escape included, gives
// false.
bool QtPrompter::okCancel(Icon icon, const QString& text) {
    const QMessageBox::Icon look = icon == Icon::Error     ? QMessageBox::Critical
                                   : icon == Icon::Warning ? QMessageBox::Warning
                                                           : QMessageBox::Information;
    const QString caption = icon == Icon::Error     ? QStringLiteral("Error")
                            : icon == Icon::Warning ? QStringLiteral("Warning")
                                                    : QStringLiteral("Information");
    return show(m_parent, look, caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

// Looks like information(), but with the caller's caption instead of "Information".
void QtPrompter::report(const QString& caption, const QString& text) {
    show(m_parent, QMessageBox::Information, caption, text, QMessageBox::Ok);
}

std::optional<QString> QtPrompter::input(const QString& caption, const QString& prompt,
                                         const QString& value, int maxLength) {
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // The dialog is widened to at least 420 pixels and keeps its hinted height.
    dialog.resize(qMax(dialog.sizeHint().width(), 420), dialog.sizeHint().height());
    // A maxLength of zero or less leaves the length unlimited. The limit goes on the dialog's own
    // QLineEdit, found among its children, because QInputDialog has no setter for it.
    if (maxLength > 0) {
        if (auto* edit = dialog.findChild<QLineEdit*>())
            edit->setMaxLength(maxLength);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtPrompter::choose(const QString& caption, const QString& prompt,
                                      const QStringList& items) {
    // With no items, no dialog is shown and the answer is the same as a cancel.
    if (items.isEmpty())
        return std::nullopt;
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(messageText(prompt));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // The first item is preselected.
    dialog.setTextValue(items.first());
    if (auto* box = dialog.findChild<QComboBox*>())
        box->setAccessibleName(caption);
    dialog.resize(qMax(dialog.sizeHint().width(), 420), dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog reports text, not an index, so the index is found again by text. With duplicate
    // items the first match wins: for {"A", "B", "A"}, choosing the last "A" gives 0.
    const qsizetype index = items.indexOf(dialog.textValue());
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

QString QtPrompter::openFileName(const QString& title, const QString& folder,
                                 const QString& filter) {
    return QFileDialog::getOpenFileName(m_parent, title, folder, filter);
}

QString QtPrompter::saveFileName(const QString& title, const QString& folder,
                                 const QString& fileName, const QString& filter) {
    // The dialog starts in `folder` with `fileName` filled in; QDir::filePath joins the two.
    QFileDialog dialog(m_parent, title, QDir(folder).filePath(fileName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The extension of the chosen filter goes on a bare name: "(*.jpg)" -> "jpg".
    const auto suffixOf = [](const QString& chosen) {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        return pattern.match(chosen).captured(1);
    };
    // The suffix follows the filter shown at the start and, through filterSelected, every filter
    // chosen later. A filter with no "*.ext", such as "(*)", gives an empty suffix, and then no
    // extension is added.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixOf](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
    // Only the first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPrompter::folderName(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(m_parent, caption, folder);
}

std::optional<QColor> QtPrompter::pickColour(const QColor& initial) {
    // "None" has no colour to start from; the dialog's own default is white.
    const QColor chosen =
        QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), m_parent);
    // getColor returns an invalid colour when the dialog is cancelled.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}
