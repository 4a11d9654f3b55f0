#include "TitleSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"

#include <QLineEdit>
#include <QVBoxLayout>

TitleSection::TitleSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    rows()->addWidget(EditorStyle::sectionHeader(QStringLiteral("Title"), QStringLiteral("text.cursor")));
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("titleField"));
    m_field->setPlaceholderText(QStringLiteral("Cue Title"));
    m_field->setFont(appFont(EditorStyle::title3Size, QFont::Normal, FontDesign::rounded));
    EditorStyle::styleInputBox(m_field, 8, 12);
    rows()->addWidget(m_field);
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { this->form()->edit([&](Cue &cue) { cue.title = text; }); });
}

void TitleSection::refresh(const Cue &cue)
{
    setTextIfDifferent(m_field, cue.title);
}
