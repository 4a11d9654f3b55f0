/*
 * Builds the prompter script section: a header carrying a word-count label that starts hidden, a
 * text box, and a hint line. Each edit in the box is written straight into the cue's
 * prompterScript through the form's cue update. refresh later feeds the stored script back into
 * the box and recounts its words, showing the label only for a non-empty script.
 */
#include "PrompterScriptSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "TextEditorBox.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

PrompterScriptSection::PrompterScriptSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
    QWidget *header =
        EditorStyle::sectionHeader(QStringLiteral("Prompter Script"), QStringLiteral("text.alignleft"));
    m_wordCount =
        plainLabel(QString(), appFont(EditorStyle::caption2Size, QFont::Normal, FontDesign::monospaced),
                   EditorStyle::white(0.3));
    // Stays hidden until refresh sees a non-empty script.
    m_wordCount->hide();
    header->layout()->addWidget(m_wordCount);
    rows()->addWidget(header);

    m_editor = new TextEditorBox(QStringLiteral("Typ hier het prompter-script voor de autocue..."),
                                 namedColor(NamedColor::teal), 0.04, 0.15, FontDesign::standard, 150);
    rows()->addWidget(m_editor);
    connect(m_editor, &TextEditorBox::textEdited, this, [this](const QString &text) {
        // Writes on each textEdited signal rather than waiting for the edit to end.
        this->form()->cue().update([&](Cue &cue) { cue.prompterScript = text; });
    });

    QWidget *hint = EditorStyle::hint(
        QStringLiteral(
            "Dit script wordt automatisch naar de Autoscript prompter gestuurd bij het starten van "
            "deze cue."),
        0.3);
    hint->layout()->setSpacing(6);
    rows()->addWidget(hint);
}

qsizetype PrompterScriptSection::wordCount(const QString &script)
{
    // SkipEmptyParts drops the gaps left by repeated or edge spaces, so " een  twee " counts as
    // two words.
    return script.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

QString PrompterScriptSection::wordCountText(const QString &script)
{
    if (script.isEmpty())
        return {};
    // Example: "een twee drie" gives "3 woorden".
    return QString::number(wordCount(script)) + QStringLiteral(" woorden");
}

void PrompterScriptSection::refresh(const Cue &cue)
{
    m_editor->refresh(cue.prompterScript);
    const QString count = wordCountText(cue.prompterScript);
    // Compares first, so an unchanged count causes no setText.
    if (m_wordCount->text() != count)
        m_wordCount->setText(count);
    if (m_wordCount->isHidden() != count.isEmpty())
        m_wordCount->setVisible(!count.isEmpty());
}
