#pragma once

#include "common/Prompter.h"

#include <QColor>
#include <QString>

#include <cstdio>
#include <optional>

// Answers every question the same way, for measurements that run without a
// user; messages go to the error stream when asked, so a failing run says why.
class BenchPrompter final : public Prompter {
public:
    explicit BenchPrompter(Answer answer, bool printMessages)
        : m_answer(answer)
        , m_print(printMessages) {}

    void error(const QString& text) override {
        if (m_print)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void warning(const QString& text) override { error(text); }
    void information(const QString& text) override { error(text); }
    Answer confirm(const QString&, Buttons) override { return m_answer; }
    std::optional<QString> input(const QString&, const QString&, const QString&, int) override {
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> pickColour(const QColor&) override { return std::nullopt; }

private:
    Answer m_answer;
    bool m_print;
};
