/*
 * Shows a group's name and its localized member count beside a link icon and a rename hint. A
 * double-click swaps the label and hint for an inline editor seeded with the current name. Return
 * hides the editor and passes its text to onRename, while Escape hides it without calling
 * anything. setGroup only changes the label, so the editor keeps whatever the operator is typing.
 */
#include "GroupHeaderLabel.h"

#include "model/AppLanguage.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

GroupHeaderLabel::GroupHeaderLabel(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(6);
    auto *link = new QLabel(this);
    link->setPixmap(QPixmap::fromImage(
        SymbolIcons::image(QStringLiteral("link"), QSize(11, 11), namedColor(NamedColor::purple, 0.7))));
    layout->addWidget(link);
    m_label = new QLabel(this);
    // Plain text, so a group name that looks like markup is shown literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(appFont(11, QFont::Medium, FontDesign::rounded));
    const QColor purple = namedColor(NamedColor::purple, 0.6);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(purple)));
    layout->addWidget(m_label);
    m_editor = new QLineEdit(this);
    m_editor->setFrame(false);
    m_editor->setFont(appFont(11, QFont::Medium, FontDesign::rounded));
    m_editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                .arg(cssColor(namedColor(NamedColor::purple))));
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::PlaceholderText, namedColor(NamedColor::purple, 0.4));
    m_editor->setPalette(editorPalette);
    m_editor->setPlaceholderText(
        AppLanguage::shared().localized(QStringLiteral("cue.group_name_placeholder")));
    // The filter catches Escape before the line edit handles it; see eventFilter.
    m_editor->installEventFilter(this);
    m_editor->hide();
    layout->addWidget(m_editor);
    layout->addStretch(1);
    m_hint = new QLabel(AppLanguage::shared().localized(QStringLiteral("cue.group_rename_hint")), this);
    m_hint->setFont(appFont(9));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(namedColor(NamedColor::purple, 0.3))));
    layout->addWidget(m_hint);
    // The text is read before the editor is hidden. onRename may be empty, and then the rename
    // only closes the editor.
    connect(m_editor, &QLineEdit::returnPressed, this, [this] {
        const QString name = m_editor->text();
        setEditing(false);
        if (onRename)
            onRename(name);
    });
}

void GroupHeaderLabel::setGroup(const QString &groupName, int memberCount)
{
    // The editor is left alone: a model update while the operator types must not take the text away.
    m_groupName = groupName;
    m_memberCount = memberCount;
    m_label->setText(text());
}

QString GroupHeaderLabel::text() const
{
    // An empty group name shows as "Groep".
    const QString name = m_groupName.isEmpty() ? QStringLiteral("Groep") : m_groupName;
    // The member count is formatted into the localized "cue.group_header" text, giving for example
    // "Intro — " followed by that text.
    const QString count =
        formatLocalized(AppLanguage::shared().localized(QStringLiteral("cue.group_header")), {m_memberCount});
    return name + QStringLiteral(" \u2014 ") + count;
}

void GroupHeaderLabel::startEditing()
{
    // Signals are blocked so that seeding the editor with the current name does not count as an
    // edit.
    const QSignalBlocker blocker(m_editor);
    m_editor->setText(m_groupName);
    setEditing(true);
    // Focus goes to the editor so typing can start right after the double-click.
    m_editor->setFocus();
}

void GroupHeaderLabel::setEditing(bool editing)
{
    m_isEditing = editing;
    m_label->setVisible(!editing);
    m_hint->setVisible(!editing);
    m_editor->setVisible(editing);
}

void GroupHeaderLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    startEditing();
    event->accept();
}

bool GroupHeaderLabel::eventFilter(QObject *watched, QEvent *event)
{
    // Only Escape pressed in the editor is handled. It is consumed and closes the editor without
    // calling onRename, so the typed text is dropped.
    if (watched == m_editor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        setEditing(false);
        return true;
    }
    // Every other event goes on unchanged.
    return QWidget::eventFilter(watched, event);
}
