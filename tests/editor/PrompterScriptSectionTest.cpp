// The prompter script and the notes: typed text lands in the show at once, the word count, the placeholders,
// and a cursor that stays where the operator types.
#include "views/editor/PrompterScriptSection.h"
#include "EditorFixture.h"
#include "views/editor/NotesSection.h"
#include "views/editor/TextEditorBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRawFont>

namespace {

class PrompterScriptSectionTest : public EditorFixture {
protected:
    void open(const QString &script = {}, const QString &notes = {})
    {
        Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
        cue.prompterScript = script;
        cue.notes = notes;
        cueID = cue.id;
        openForm(cue);
        form->show();
        model->setHasUnsavedChanges(false);
    }
    PrompterScriptSection &prompter() const { return *form->section<PrompterScriptSection>(); }
    QPlainTextEdit *scriptEditor() const { return prompter().editorBox()->editor(); }
    QPlainTextEdit *notesEditor() const { return form->section<NotesSection>()->editorBox()->editor(); }
    // The count as shown, or empty when hidden.
    QString shownCount() const
    {
        const QLabel *label = prompter().wordCountLabel();
        return label->isHidden() ? QString() : label->text();
    }
    QUuid cueID;
};

} // namespace

TEST_F(PrompterScriptSectionTest, WordsAreWhatPlainSpacesSeparate)
{
    const struct {
        QString script;
        QString count;
    } table[] = {
        {"", ""},
        {"   ", "0 woorden"},
        {"  a  b  ", "2 woorden"},
        {"a\nb", "1 woorden"},
        {"een", "1 woorden"},
        {"a\tb\u00a0c d", "2 woorden"},
        {"Goedenavond en welkom bij de uitzending", "6 woorden"},
    };
    open();
    for (const auto &row : table) {
        SCOPED_TRACE(row.script.toStdString());
        EXPECT_EQ(PrompterScriptSection::wordCountText(row.script), row.count);
        CueBinding(model.get(), cueID).update([&](Cue &cue) { cue.prompterScript = row.script; });
        EXPECT_EQ(shownCount(), row.count);
        EXPECT_EQ(scriptEditor()->document()->isEmpty(), row.script.isEmpty());
    }
}

TEST_F(PrompterScriptSectionTest, TypingLandsInTheShowAndReturnBreaksTheLine)
{
    open();
    EXPECT_EQ(scriptEditor()->placeholderText(),
              QStringLiteral("Typ hier het prompter-script voor de autocue..."));
    EXPECT_EQ(notesEditor()->placeholderText(), QStringLiteral("Add notes here..."));
    EXPECT_GE(scriptEditor()->minimumHeight(), 150);
    EXPECT_GE(notesEditor()->minimumHeight(), 120);
    EXPECT_EQ(shownCount(), QString());

    scriptEditor()->setFocus();
    QTest::keyClicks(scriptEditor(), QStringLiteral("Goedenavond"));
    QTest::keyClick(scriptEditor(), Qt::Key_Return);
    QTest::keyClicks(scriptEditor(), QStringLiteral("en welkom"));
    EXPECT_EQ(showCue(cueID).prompterScript, QStringLiteral("Goedenavond\nen welkom"));
    EXPECT_EQ(shownCount(), QStringLiteral("2 woorden"));
    EXPECT_TRUE(model->hasUnsavedChanges());

    // Clearing brings the placeholder back and hides the count.
    scriptEditor()->selectAll();
    QTest::keyClick(scriptEditor(), Qt::Key_Delete);
    EXPECT_EQ(showCue(cueID).prompterScript, QString());
    EXPECT_TRUE(scriptEditor()->document()->isEmpty());
    EXPECT_EQ(shownCount(), QString());

    model->setHasUnsavedChanges(false);
    notesEditor()->setFocus();
    QTest::keyClicks(notesEditor(), QStringLiteral("x"));
    EXPECT_EQ(showCue(cueID).notes, QStringLiteral("x"));
    EXPECT_FALSE(notesEditor()->document()->isEmpty());
    EXPECT_TRUE(model->hasUnsavedChanges());
}

TEST_F(PrompterScriptSectionTest, TheCursorStaysWhereTheOperatorTypes)
{
    open(QStringLiteral("een drie"), QStringLiteral("notitie"));
    QTextCursor cursor = scriptEditor()->textCursor();
    cursor.setPosition(4);
    scriptEditor()->setTextCursor(cursor);
    scriptEditor()->setFocus();
    // Every keystroke redraws the whole form; the field keeps its cursor, so the letters stay in order.
    QTest::keyClicks(scriptEditor(), QStringLiteral("twee "));
    EXPECT_EQ(showCue(cueID).prompterScript, QStringLiteral("een twee drie"));
    EXPECT_EQ(scriptEditor()->textCursor().position(), 9);
    EXPECT_EQ(shownCount(), QStringLiteral("3 woorden"));

    // A change made elsewhere is shown; a redraw with no change leaves the field alone, undo history
    // included.
    CueBinding(model.get(), cueID).update([](Cue &cue) { cue.notes = QStringLiteral("notitie 2"); });
    EXPECT_EQ(notesEditor()->toPlainText(), QStringLiteral("notitie 2"));
    EXPECT_TRUE(scriptEditor()->document()->isUndoAvailable());
    EXPECT_EQ(scriptEditor()->textCursor().position(), 9);
}

TEST_F(PrompterScriptSectionTest, TextIsKeptAsStored)
{
    // Non-breaking spaces stay what they are (and keep words together); an untouched field writes nothing.
    const QString script = QStringLiteral("Mr.\u00a0Jansen spreekt");
    open(script, QStringLiteral("a\r\nb"));
    form->refresh();
    EXPECT_EQ(showCue(cueID).prompterScript, script);
    EXPECT_EQ(showCue(cueID).notes, QStringLiteral("a\r\nb"));
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(shownCount(), QStringLiteral("2 woorden"));

    QTextCursor cursor = scriptEditor()->textCursor();
    cursor.movePosition(QTextCursor::End);
    scriptEditor()->setTextCursor(cursor);
    scriptEditor()->setFocus();
    QTest::keyClicks(scriptEditor(), QStringLiteral("!"));
    EXPECT_EQ(showCue(cueID).prompterScript, script + QStringLiteral("!"));
}

TEST_F(PrompterScriptSectionTest, AnEmojiInAnOpenedScriptIsDrawnInColour)
{
    // U+1F36E, custard: yellow and brown, where the field's own text is white on teal.
    const QString custard = QString::fromUcs4(U"\U0001F36E");
    const auto warmPixels = [this] {
        scriptEditor()->viewport()->repaint();
        const QImage image = scriptEditor()->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.red() > pixel.blue() + 60 ? 1 : 0;
            }
        }
        return count;
    };

    // As a show opened from its file brings it: the script is in the cue when the form opens.
    open(QStringLiteral("Welkom ") + custard);
    EXPECT_EQ(scriptEditor()->toPlainText(), QStringLiteral("Welkom ") + custard);
    const QStringList families = scriptEditor()->font().families();
    const bool listed = std::any_of(families.begin(), families.end(), [](const QString &family) {
        QFont font(family);
        font.setPixelSize(20);
        const QRawFont raw = QRawFont::fromFont(font);
        return raw.familyName() == family && raw.supportsCharacter(0x1F36E);
    });
    EXPECT_TRUE(listed) << "no font of the field's own list has the emoji: "
                        << families.join(QStringLiteral(", ")).toStdString();
    const int withEmoji = warmPixels();
    CueBinding(model.get(), cueID).update([](Cue &cue) { cue.prompterScript = QStringLiteral("Welkom "); });
    EXPECT_GT(withEmoji, warmPixels() + 20) << "the emoji is not drawn in colour";
}
