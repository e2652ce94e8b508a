/*
 * Declares the desktop Prompter. It holds a parent-window pointer and overrides every Prompter
 * method, the defaulted ones included, with Qt dialogs shown over that window.
 */
#pragma once

#include "common/Prompter.h"

class QWidget;

// The desktop prompter: modal Qt dialogs over the given parent window.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr)
        : m_parent(parent) {}
    // Changes the window that later dialogs are shown over; a dialog already open keeps its
    // parent.
    void setParent(QWidget* parent) { m_parent = parent; }

    void error(const QString& text) override;
    void errorWithDetails(const QString& text, const QString& details) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    Answer confirm(const QString& text, Buttons buttons) override;
    bool okCancel(Icon icon, const QString& text) override;
    void report(const QString& caption, const QString& text) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& value, int maxLength) override;
    std::optional<int> choose(const QString& caption, const QString& prompt,
                              const QStringList& items) override;
    QString openFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& fileName,
                         const QString& filter) override;
    QString folderName(const QString& caption, const QString& folder) override;
    std::optional<QColor> pickColour(const QColor& initial) override;

private:
    // Not owned; when null, dialogs open without a parent window.
    QWidget* m_parent;
};
