// A show model on a test clock with its document operations, a scratch folder for real files and a
// stand-in for the save and open panels.
#pragma once

#include "documents/ShowDocuments.h"
#include "support/ReadOnlyFolder.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Stands in for the panels and the question about edits made during an import: answers with a chosen path
// (or cancel), now or later, and remembers the asks.
struct PanelStandIn {
    std::optional<QString> answer;
    bool answerLater = false;
    QStringList proposedNames;
    int openPanels = 0;
    ShowDocumentHooks::PathChosen pending;
    // The answer to "replace the edited show?"; none leaves the question out of the hooks.
    std::optional<bool> replaceEdited = false;
    int editQuestions = 0;

    ShowDocumentHooks hooks()
    {
        ShowDocumentHooks hooks;
        hooks.chooseSavePath = [this](const QString &proposed, ShowDocumentHooks::PathChosen chosen) {
            proposedNames.append(proposed);
            reply(std::move(chosen));
        };
        hooks.chooseOpenPath = [this](ShowDocumentHooks::PathChosen chosen) {
            ++openPanels;
            reply(std::move(chosen));
        };
        if (replaceEdited)
            hooks.confirmDiscardingEdits = [this](ShowDocumentHooks::Answered answered) {
                ++editQuestions;
                answered(*replaceEdited);
            };
        return hooks;
    }

    void reply(ShowDocumentHooks::PathChosen chosen)
    {
        if (answerLater)
            pending = std::move(chosen);
        else
            chosen(answer);
    }
};

class DocumentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        // Reachable by the unprivileged identity of ReadOnlyFolder.
        ::chmod(scratch.path().toLocal8Bit().constData(), 0755);
        model = std::make_unique<CueListViewModel>(settings.settings(), &clock);
        documents =
            std::make_unique<ShowDocuments>(model.get(), settings.settings(), panel.hooks(),
                                            path(QStringLiteral("data/Brevantor/autosave.brevantor")));
    }

    QString path(const QString &name) const { return scratch.filePath(name); }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QJsonObject jsonObjectOf(const QByteArray &bytes)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        return document.object();
    }

    QStringList recentPaths() const
    {
        QStringList paths;
        for (const RecentProject &project : loadRecentProjects(settings.settings()))
            paths.append(project.url);
        return paths;
    }

    // The outcome of an operation that completes through a callback.
    struct ResultCatcher {
        std::optional<DocumentResult> result;
        DocumentCompletion completion()
        {
            return [this](const DocumentResult &r) { result = r; };
        }
        // An import reads the file in the background: its result comes from the event loop.
        void wait()
        {
            QTest::qWaitFor([this] { return result.has_value(); }, 10000);
        }
    };

    StdoutCapture capture;
    TempSettings settings;
    TestClock clock;
    QTemporaryDir scratch;
    PanelStandIn panel;
    std::unique_ptr<CueListViewModel> model;
    std::unique_ptr<ShowDocuments> documents;
};

inline Cue makeDocCue(const QString &title, CueType type = CueType::talk, double durationSeconds = 60,
                      const QString &mediaName = {})
{
    Cue cue;
    cue.title = title;
    cue.cueType = type;
    cue.duration = durationSeconds;
    cue.mediaName = mediaName;
    return cue;
}
