/*
 * Shows a template media item's editable data. refresh works out the kind from the item's name. On
 * a change of kind it drops the old field set and its refreshers, and buildFieldSet makes a new
 * set whose row helpers receive m_refreshers. Each refresh then runs all refreshers with the item
 * and updates the AMCP preview line, which stays below the field set.
 */
#include "TemplateDataEditor.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "views/style/NamedColor.h"

#include <QVBoxLayout>

namespace {

// The prompt of the name fields of the lower thirds: a speaker as a lower third would show one.
const QString speakerPrompt = QStringLiteral("Dr. Anna de Vries \u2014 Hoofdredacteur");

// Wraps a divider with 4 px above and below to set groups apart in the countdown set.
QWidget *spacedDivider()
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(EditorStyle::divider(0.06));
    return holder;
}

} // namespace

TemplateDataEditor::TemplateDataEditor(CueDetailView *form, const QUuid &itemID, QWidget *parent)
    : QWidget(parent), m_form(form), m_itemID(itemID)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);

    const TemplateFields::Line line = TemplateFields::newLine(
        QStringLiteral("AMCP"), appFont(EditorStyle::caption2Size), EditorStyle::white(0.3));
    // Elides on the right; previewText still returns the full text.
    m_preview = new ElidedLabel(Qt::ElideRight);
    m_preview->setObjectName(QStringLiteral("amcpPreview"));
    m_preview->setFont(appFont(EditorStyle::caption2Size, QFont::Normal, FontDesign::monospaced));
    QPalette look = m_preview->palette();
    look.setColor(QPalette::WindowText, namedColor(NamedColor::cyan, 0.6));
    m_preview->setPalette(look);
    line.layout->addWidget(m_preview, 1);
    m_previewLine = line.widget;
    m_previewLine->hide();
    m_column->addWidget(m_previewLine);
}

TemplateKind TemplateDataEditor::templateKind(const QString &templateName)
{
    const QString name = templateName.toLower();
    // These are plain substring tests, so a name like "double countdown" is a double lower third
    // because that test runs first.
    const auto holds = [&](const char *word) { return name.contains(QLatin1String(word)); };
    if (holds("dubbel") || holds("double"))
        return TemplateKind::doubleLowerThird;
    if (holds("enkel") || holds("single"))
        return TemplateKind::singleLowerThird;
    if (holds("countdown") || holds("timer"))
        return TemplateKind::countdown;
    return TemplateKind::custom;
}

QWidget *TemplateDataEditor::buildFieldSet(TemplateKind kind)
{
    using namespace TemplateFields;
    auto *set = new QWidget;
    auto *column = new QVBoxLayout(set);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Adds one text row for a data key, handing the row helper the form, the item ID and
    // m_refreshers.
    const auto text = [&](const QString &label, const QString &key, const QString &prompt, int width,
                          FontDesign design) {
        column->addWidget(textRow(m_form, m_itemID, label, key, prompt, width, design, m_refreshers));
    };
    const FontDesign rounded = FontDesign::rounded;
    const FontDesign mono = FontDesign::monospaced;
    switch (kind) {
    case TemplateKind::singleLowerThird:
        text(QStringLiteral("Naam"), QStringLiteral("text"), speakerPrompt, 0, rounded);
        text(QStringLiteral("Folder"), QStringLiteral("folder"), QStringLiteral("TOV"), 120, mono);
        text(QStringLiteral("Kleur"), QStringLiteral("textColor"), QStringLiteral("#003b3c"), 120, mono);
        break;
    case TemplateKind::doubleLowerThird:
        text(QStringLiteral("Naam"), QStringLiteral("text"), speakerPrompt, 0, rounded);
        text(QStringLiteral("Subtitel"), QStringLiteral("subtitle"), QStringLiteral("Functie / afdeling"), 0,
             rounded);
        text(QStringLiteral("Folder"), QStringLiteral("folder"), QStringLiteral("TOV"), 120, mono);
        text(QStringLiteral("Kleur"), QStringLiteral("textColor"), QStringLiteral("#003b3c"), 120, mono);
        break;
    case TemplateKind::countdown:
        column->addWidget(durationRow(m_form, m_itemID, m_refreshers));
        column->addWidget(presetRow(m_form, m_itemID));
        column->addWidget(spacedDivider());
        text(QStringLiteral("BG Kleur"), QStringLiteral("bgColor"), QStringLiteral("#1a1a2e"), 120, mono);
        column->addWidget(backgroundVideoRow(m_form, m_itemID, m_refreshers));
        text(QStringLiteral("Overlay"), QStringLiteral("overlayOpacity"), QStringLiteral("0.45"), 80, mono);
        text(QStringLiteral("Accent"), QStringLiteral("accentColor"), QStringLiteral("#E91E63"), 120, mono);
        text(QStringLiteral("Bericht"), QStringLiteral("message"),
             QStringLiteral("We beginnen zo... (optioneel)"), 0, rounded);
        column->addWidget(autoStartRow(m_form, m_itemID, m_refreshers));
        column->addWidget(spacedDivider());
        column->addWidget(exportRow());
        break;
    case TemplateKind::custom: {
        // Kept in m_custom for customFields() and redrawn through a refresher like the other rows.
        m_custom = new CustomTemplateFields(m_form, m_itemID);
        column->addWidget(m_custom);
        CustomTemplateFields *custom = m_custom;
        m_refreshers.append([custom](const MediaItem &item) { custom->refresh(item); });
        break;
    }
    }
    return set;
}

void TemplateDataEditor::refresh(const MediaItem &item)
{
    const TemplateKind kind = templateKind(item.mediaName);
    // m_kind starts empty, so the first refresh always builds a set.
    if (kind != m_kind) {
        if (m_fieldSet) {
            m_column->removeWidget(m_fieldSet);
            m_fieldSet->hide();
            // Later: the set may hold the button whose click led here.
            m_fieldSet->deleteLater();
        }
        // The custom fields' refresher points into the old set, so all refreshers go with it, and
        // m_custom is cleared before the new set may fill it again.
        m_refreshers.clear();
        m_custom = nullptr;
        m_kind = kind;
        m_fieldSet = buildFieldSet(kind);
        // Inserted at the top so the preview line built in the constructor stays last.
        m_column->insertWidget(0, m_fieldSet);
    }
    for (const TemplateFields::Refresher &refresh : std::as_const(m_refreshers))
        refresh(item);
    // The preview line hides for an empty template name, though such an item still gets the custom
    // field set.
    m_previewLine->setVisible(!item.mediaName.isEmpty());
    m_preview->setFullText(TemplateFields::previewText(item));
}

QString TemplateDataEditor::previewText() const
{
    // Returns the full text, not the elided part the label shows.
    return m_preview->fullText();
}
