// A multi-line text field of the form in a tinted rounded box, with a placeholder while it is empty. Return
// inserts a line break; every change is handed on as the operator types. What the operator adds stops at
// maxChars: a paste or drop beyond it is refused with a word under the field, and typing beyond it does
// nothing, so a pasted file of megabytes never makes every keystroke rework it.
#pragma once

#include "views/style/AppFont.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPlainTextEdit;

class TextEditorBox : public QFrame {
    Q_OBJECT
public:
    // More than any real script or note holds.
    static constexpr qsizetype maxChars = 1024 * 1024;

    TextEditorBox(const QString &placeholder, const QColor &tint, double fillOpacity, double strokeOpacity,
                  FontDesign design, int minimumHeight, QWidget *parent = nullptr);

    // Shows text unless it is what the field was last given or last typed, so the cursor, the selection and
    // the undo history survive the redraw that follows every keystroke.
    void refresh(const QString &text);
    // The field's text with every line break as a line feed.
    QString text() const;
    QPlainTextEdit *editor() const { return m_editor; }
    // Says why the last paste was not taken; hidden until then and again at the next edit.
    QLabel *refusalLabel() const { return m_refusal; }

signals:
    // The operator changed the text.
    void textEdited(const QString &text);

private:
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_refusal = nullptr;
    // What the field shows, as stored; compared with the cue's value instead of the field's own text, which
    // Qt may hold in another form (a carriage return becomes a paragraph break).
    QString m_shown;
};
