#pragma once

#include "common/Prompter.h"

#include <QStringList>
#include <deque>

// Answers message boxes from a script and records every question asked, so
// a test reads like the dialogue the user would have.
class ScriptedPrompter final : public Prompter {
public:
    struct Asked {
        QString kind; // "error", "warning", "information", "confirm", "input", "open", "save",
                      // "folder", "colour", "choose"
        QString text;
    };

    void answer(Answer a) { m_answers.push_back(a); }
    void answerInput(std::optional<QString> value) { m_inputs.push_back(std::move(value)); }
    void answerFile(const QString& path) { m_files.push_back(path); }
    // A colour dialog's answer; no value is the user cancelling it.
    void answerColour(std::optional<QColor> colour) { m_colours.push_back(std::move(colour)); }

    const std::vector<Asked>& asked() const { return m_asked; }
    QStringList texts() const;
    // Answers left over mean the program asked fewer questions than expected.
    bool scriptUsedUp() const {
        return m_answers.empty() && m_inputs.empty() && m_files.empty() && m_colours.empty();
    }

    void error(const QString& text) override { m_asked.push_back({QStringLiteral("error"), text}); }
    // Recorded as an error; the details apart.
    void errorWithDetails(const QString& text, const QString& details) override {
        error(text);
        m_details.push_back(details);
    }
    const std::vector<QString>& details() const { return m_details; }
    void warning(const QString& text) override {
        m_asked.push_back({QStringLiteral("warning"), text});
    }
    void information(const QString& text) override {
        m_asked.push_back({QStringLiteral("information"), text});
    }
    Answer confirm(const QString& text, Buttons buttons) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& value, int maxLength) override;
    // Answered from the inputs: the item of that text, none for no value.
    std::optional<int> choose(const QString& caption, const QString& prompt,
                              const QStringList& items) override;
    QString openFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& fileName,
                         const QString& filter) override;
    QString folderName(const QString& caption, const QString& folder) override;
    // Records the initial colour as "#rrggbb" ("" for none).
    std::optional<QColor> pickColour(const QColor& initial) override;

private:
    QString nextFile(const char* kind, const QString& title);

    std::vector<Asked> m_asked;
    std::vector<QString> m_details;
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<QString> m_files;
    std::deque<std::optional<QColor>> m_colours;
};
