// Texts of megabytes from a show file or a paste in the cue editor: the window title holds a line's worth of
// the cue title, and the script and notes take no paste beyond their bound, saying so.
#include "EditorFixture.h"
#include "model/AppLanguage.h"
#include "views/editor/EditCueContentView.h"
#include "views/editor/EditCueWindowController.h"
#include "views/editor/NotesSection.h"
#include "views/editor/PrompterScriptSection.h"
#include "views/editor/TextEditorBox.h"
#include "views/style/ShownLine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class LongOutsideTextTest : public EditorFixture {
protected:
    void openForm(const QString &script)
    {
        Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
        cue.prompterScript = script;
        cue.notes = script;
        cueID = cue.id;
        EditorFixture::openForm(cue);
        form->show();
    }

    // Lines of a script: real scripts break their lines, which keeps the field's layout quick.
    static QString scriptOf(qsizetype size)
    {
        QString line(79, QLatin1Char('w'));
        line += QLatin1Char('\n');
        QString text;
        text.reserve(size);
        while (text.size() + line.size() <= size)
            text += line;
        return text + QString(size - text.size(), QLatin1Char('v'));
    }

    QUuid cueID;
};

} // namespace

TEST_F(LongOutsideTextTest, TheEditorWindowTitleAndHeaderHoldALinesWorthOfAMegabyteTitle)
{
    const QString huge = QStringLiteral("Opening ") + QString(1'000'000, QLatin1Char('w'));
    const Cue cue = makeCue(huge, CueType::talk);
    model->setCues({cue});
    EditCueWindowController controller;
    controller.show(cue, model.get());
    ASSERT_TRUE(controller.window());
    const QString title = controller.window()->windowTitle();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Edit Cue \u2014 Opening www")))
        << title.left(40).toStdString();
    EXPECT_LE(title.size(), shownLineMaxChars);
    // The header band inside carries the same line.
    const QString header = controller.contentView()->headerText();
    EXPECT_TRUE(header.startsWith(QStringLiteral("Edit Cue \u2014 Opening www")));
    EXPECT_LE(header.size(), shownLineMaxChars);
}

TEST_F(LongOutsideTextTest, APasteBeyondTheBoundIsRefusedWithAWordAndOneWithinIsTaken)
{
    const QString before = QStringLiteral("Goedenavond");
    openForm(before);
    const QString refusal = AppLanguage::shared().localized(QStringLiteral("cue.paste_too_long"));
    EXPECT_FALSE(refusal.startsWith(QStringLiteral("cue.")));
    const auto stored = [this](bool script) {
        const Cue cue = showCue(cueID);
        return script ? cue.prompterScript : cue.notes;
    };
    for (const bool script : {true, false}) {
        SCOPED_TRACE(script ? "script" : "notes");
        TextEditorBox *box = script ? form->section<PrompterScriptSection>()->editorBox()
                                    : form->section<NotesSection>()->editorBox();
        QPlainTextEdit *editor = box->editor();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        model->setHasUnsavedChanges(false);

        // One character too many, with what is there: refused, the text as it was, and a word why.
        QGuiApplication::clipboard()->setText(
            QString(TextEditorBox::maxChars - before.size() + 1, QLatin1Char('x')));
        editor->paste();
        EXPECT_EQ(box->text(), before);
        EXPECT_EQ(stored(script), before);
        EXPECT_FALSE(model->hasUnsavedChanges());
        EXPECT_FALSE(box->refusalLabel()->isHidden());
        EXPECT_EQ(box->refusalLabel()->text(), refusal);

        // In place of a selection it fits: taken up to the bound exactly, and the word goes.
        editor->selectAll();
        const QString full = scriptOf(TextEditorBox::maxChars);
        QGuiApplication::clipboard()->setText(full);
        editor->paste();
        EXPECT_TRUE(box->refusalLabel()->isHidden());
        EXPECT_EQ(stored(script).size(), TextEditorBox::maxChars);
        EXPECT_EQ(stored(script), full);

        // At the bound, typing adds nothing; taking a character away makes room for one.
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(stored(script), full);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        EXPECT_EQ(stored(script), full.chopped(1) + QStringLiteral("a"));
    }
}
