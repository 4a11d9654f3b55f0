#include "TextEditorBox.h"

#include "EditorControls.h"
#include "model/AppLanguage.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <functional>

namespace {

// A plain text editor that takes no insertion that would make its text longer than a bound.
class BoundedPlainTextEdit : public QPlainTextEdit {
public:
    BoundedPlainTextEdit(qsizetype maxChars, std::function<void()> refused)
        : m_maxChars(maxChars), m_refused(std::move(refused))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString typed = event->text();
        const bool inserts = lineBreak || (!typed.isEmpty() && (typed.at(0).isPrint() || typed == u"\t"));
        if (inserts && !fits(lineBreak ? 1 : typed.size())) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!fits(event->commitString().size())) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasText() && !fits(source->text().size())) {
            m_refused();
            return;
        }
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    // Whether inserting that many characters in place of the selection stays within the bound.
    bool fits(qsizetype inserted) const
    {
        const QTextCursor cursor = textCursor();
        const qsizetype length = document()->characterCount() - 1;
        return length - (cursor.selectionEnd() - cursor.selectionStart()) + inserted <= m_maxChars;
    }

    qsizetype m_maxChars = 0;
    std::function<void()> m_refused;
};

} // namespace

TextEditorBox::TextEditorBox(const QString &placeholder, const QColor &tint, double fillOpacity,
                             double strokeOpacity, FontDesign design, int minimumHeight, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("textEditorBox"));
    auto *layout = new QVBoxLayout(this);
    EditorStyle::styleFramedBlock(this, tint, fillOpacity, strokeOpacity, 8);
    layout->setContentsMargins(8, 8, 8, 8);

    m_editor = new BoundedPlainTextEdit(maxChars, [this] { m_refusal->show(); });
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(appFont(EditorStyle::bodySize, QFont::Normal, design));
    m_editor->setPlaceholderText(placeholder);
    // In a scrolling form the box keeps its minimum height and the text scrolls inside it.
    m_editor->setMinimumHeight(minimumHeight);
    m_editor->setMaximumHeight(minimumHeight);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The box's tint shows through: no background of the editor's own; the colours go through the palette so
    // no style sheet reaches the text view.
    QPalette look = m_editor->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        look.setColor(group, QPalette::Base, Qt::transparent);
        look.setColor(group, QPalette::Text, Qt::white);
        look.setColor(group, QPalette::PlaceholderText, EditorStyle::white(0.3));
    }
    m_editor->setPalette(look);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->document()->setDocumentMargin(0);
    layout->addWidget(m_editor);
    m_refusal = plainLabel(AppLanguage::shared().localized(QStringLiteral("cue.paste_too_long")),
                           appFont(EditorStyle::caption2Size), namedColor(NamedColor::orange));
    m_refusal->setObjectName(QStringLiteral("pasteRefusedLabel"));
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    layout->addWidget(m_refusal);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        m_refusal->hide();
        m_shown = text();
        emit textEdited(m_shown);
    });
}

QString TextEditorBox::text() const
{
    // The raw text, not toPlainText(), which would turn non-breaking spaces into plain ones.
    QString raw = m_editor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

void TextEditorBox::refresh(const QString &value)
{
    if (value == m_shown)
        return;
    m_shown = value;
    const QSignalBlocker blocker(m_editor);
    // Put back near where it was, for a change made elsewhere while the field has the focus.
    const int position = m_editor->textCursor().position();
    m_editor->setPlainText(value);
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(qMin(position, m_editor->document()->characterCount() - 1));
    m_editor->setTextCursor(cursor);
}
