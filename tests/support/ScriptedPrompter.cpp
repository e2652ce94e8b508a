/*
 * Plays back queued answers to each kind of dialog and records every request in m_asked before it
 * looks at a queue, so an unexpected or cancelled question still shows in asked() and texts().
 * confirm draws from the answer queue, input and choose share the input queue, the three file
 * dialogs share the file queue through nextFile, and pickColour has its own queue. When a queue
 * runs dry the test is marked failed, except for file dialogs, where that reads as the user
 * cancelling.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

// Keeps the order of asking and drops the kinds: a warning followed by a confirm gives their two
// texts in that order.
QStringList ScriptedPrompter::texts() const {
    QStringList all;
    for (const Asked& a : m_asked)
        all << a.text;
    return all;
}

Prompter::Answer ScriptedPrompter::confirm(const QString& text, Buttons) {
    m_asked.push_back({QStringLiteral("confirm"), text});
    // The script did not foresee this question: the test is marked failed but goes on, and the
    // program sees Cancel.
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return Answer::Cancel;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedPrompter::input(const QString& caption, const QString& prompt,
                                               const QString&, int) {
    // Recorded as "caption/prompt", so a test can tell two input boxes with the same prompt apart.
    m_asked.push_back({QStringLiteral("input"), caption + QLatin1Char('/') + prompt});
    if (m_inputs.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    auto value = m_inputs.front();
    m_inputs.pop_front();
    return value;
}

std::optional<int> ScriptedPrompter::choose(const QString& caption, const QString& prompt,
                                            const QStringList& items) {
    m_asked.push_back({QStringLiteral("choose"), caption + QLatin1Char('/') + prompt});
    // choose takes from the same queue as input, so a script must queue texts for inputs and
    // choices in the order the program asks for them.
    if (m_inputs.empty()) {
        ADD_FAILURE() << "unexpected choice: " << prompt.toStdString();
        return std::nullopt;
    }
    const std::optional<QString> value = m_inputs.front();
    m_inputs.pop_front();
    if (!value)
        return std::nullopt;
    // The scripted text is looked up among the offered items: with items {"A", "B"} and "B" queued
    // the result is 1; a text that is not offered fails the expectation and gives no value.
    const qsizetype index = items.indexOf(*value);
    EXPECT_GE(index, 0) << "no such item: " << value->toStdString();
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

QString ScriptedPrompter::nextFile(const char* kind, const QString& title) {
    m_asked.push_back({QLatin1String(kind), title});
    // An empty file queue is not a failure.
    if (m_files.empty())
        return QString(); // the user cancelled
    const QString path = m_files.front();
    m_files.pop_front();
    return path;
}

QString ScriptedPrompter::openFileName(const QString& title, const QString&, const QString&) {
    return nextFile("open", title);
}

QString ScriptedPrompter::saveFileName(const QString& title, const QString&, const QString&,
                                       const QString&) {
    return nextFile("save", title);
}

QString ScriptedPrompter::folderName(const QString& caption, const QString&) {
    return nextFile("folder", caption);
}

std::optional<QColor> ScriptedPrompter::pickColour(const QColor& initial) {
    // An invalid initial colour is recorded with empty text.
    m_asked.push_back({QStringLiteral("colour"), initial.isValid() ? initial.name() : QString()});
    if (m_colours.empty()) {
        ADD_FAILURE() << "unexpected colour dialog: " << initial.name().toStdString();
        return std::nullopt;
    }
    auto colour = m_colours.front();
    m_colours.pop_front();
    return colour;
}
