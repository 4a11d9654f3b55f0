/*
 * Gives each section an unpadded column of rows, 10 apart, and shows it for every cue unless a
 * subclass narrows this.
 */
#include "EditorSection.h"

#include <QVBoxLayout>

EditorSection::EditorSection(CueDetailView *form, QWidget *parent) : QWidget(parent), m_form(form)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    m_rows->setAlignment(Qt::AlignTop);
}

bool EditorSection::isShownFor(const Cue &) const
{
    return true;
}
