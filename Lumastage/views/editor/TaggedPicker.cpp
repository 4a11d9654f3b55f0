/*
 * Keeps a list of text-and-tag options in step with the combo box's items and turns the operator's
 * chosen index into its tag.
 */
#include "TaggedPicker.h"

#include <QSignalBlocker>

TaggedPicker::TaggedPicker(QWidget *parent) : QComboBox(parent)
{
    // activated comes only from the operator's own choice; refresh also blocks signals, so changes
    // made in code never emit picked.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < m_options.size())
            emit picked(m_options.at(index).tag);
    });
}

void TaggedPicker::refresh(const QList<Option> &options, qint64 value, const QString &unmatchedText)
{
    const QSignalBlocker blocker(this);
    // Options compare by both text and tag; the items are rebuilt only on a difference.
    if (options != m_options) {
        m_options = options;
        clear();
        for (const Option &option : m_options)
            addItem(option.text);
    }
    int index = -1;
    // With duplicate tags, the first option holding the value wins.
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).tag == value) {
            index = i;
            break;
        }
    }
    if (index < 0 && placeholderText() != unmatchedText)
        setPlaceholderText(unmatchedText);
    if (currentIndex() != index)
        setCurrentIndex(index);
}

std::optional<qint64> TaggedPicker::shownTag() const
{
    const int index = currentIndex();
    if (index < 0 || index >= m_options.size())
        return std::nullopt;
    return m_options.at(index).tag;
}
