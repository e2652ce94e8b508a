#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <string>

// The controls of a window that a screen reader would announce without a
// name: "objectName (class)", comma-separated; empty when all are named.
namespace AccessibleNames {

inline bool isControl(const QWidget* w) {
    // Scroll bars, Qt's own helpers (overflow arrows, a combo box's popup
    // list) name themselves; the rest is what a user clicks or types into.
    if (w->inherits("QScrollBar") || w->inherits("QComboBoxListView") ||
        w->objectName().startsWith(QLatin1String("qt_")) ||
        (w->parent() && w->parent()->inherits("QTabBar")) ||
        // A list's column headers are announced as part of the list.
        (w->inherits("QHeaderView") && qobject_cast<QAbstractItemView*>(w->parentWidget())))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

inline std::string nameless(QWidget* window) {
    QStringList found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w))
            continue;
        // A combo box's line edit is announced as the combo box.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            found << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                   QLatin1String(w->metaObject()->className()));
    }
    return found.join(QStringLiteral(", ")).toStdString();
}

} // namespace AccessibleNames
