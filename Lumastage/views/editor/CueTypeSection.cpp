#include "CueTypeSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "SegmentedPicker.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QList<CueType> &cueTypes()
{
    static const QList<CueType> types = allCases<CueType>();
    return types;
}
const QList<VideoEndAction> &endActions()
{
    static const QList<VideoEndAction> actions = allCases<VideoEndAction>();
    return actions;
}
} // namespace

CueTypeSection::CueTypeSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    rows()->addWidget(EditorStyle::sectionHeader(QStringLiteral("Cue Type"), QStringLiteral("tag")));

    QStringList typeNames;
    for (CueType type : cueTypes())
        typeNames.append(toString(type));
    QHBoxLayout *typeRow = EditorStyle::row(rows(), 16);
    m_typePicker = new SegmentedPicker(typeNames);
    m_typePicker->setMaximumWidth(360);
    typeRow->addWidget(m_typePicker, 1);
    m_autoAdvance = new QCheckBox(QStringLiteral("Auto-advance"));
    m_autoAdvance->setFont(appFont(EditorStyle::bodySize, QFont::Normal, FontDesign::rounded));
    setTextColor(m_autoAdvance, EditorStyle::white(0.8));
    {
        const int side = int(EditorStyle::captionSize * 1.2);
        QPixmap symbol = QPixmap::fromImage(SymbolIcons::image(
            QStringLiteral("forward.fill"), QSize(side, side) * 2, EditorStyle::white(0.8)));
        symbol.setDevicePixelRatio(2);
        m_autoAdvance->setIcon(QIcon(symbol));
        m_autoAdvance->setIconSize(QSize(side, side));
    }
    typeRow->addWidget(m_autoAdvance);
    typeRow->addStretch(0);

    m_endActionRow = new QWidget;
    auto *endLayout = new QHBoxLayout(m_endActionRow);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->setSpacing(8);
    endLayout->addWidget(plainLabel(QStringLiteral("Na afloop"), appFont(EditorStyle::bodySize), Qt::white));
    m_endAction = new QComboBox;
    for (VideoEndAction action : endActions())
        m_endAction->addItem(toString(action));
    m_endAction->setMaximumWidth(300);
    endLayout->addWidget(m_endAction, 1);
    endLayout->addStretch(0);
    m_endActionRow->setMaximumWidth(300 + 100);
    rows()->addWidget(m_endActionRow);

    auto *explanation = new QWidget;
    auto *explanationLayout = new QHBoxLayout(explanation);
    explanationLayout->setContentsMargins(0, 0, 0, 0);
    explanationLayout->setSpacing(6);
    const QColor dim = EditorStyle::white(0.4);
    explanationLayout->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::caption2Size, dim));
    // One label, so the green line follows the hint and both wrap as one text.
    m_hint = plainLabel(QString(), appFont(EditorStyle::caption2Size), dim);
    m_hint->setTextFormat(Qt::RichText);
    m_hint->setWordWrap(true);
    explanationLayout->addWidget(m_hint, 1);
    rows()->addWidget(explanation);

    connect(m_typePicker, &SegmentedPicker::activated, this, [this](int index) {
        if (index < 0 || index >= cueTypes().size())
            return;
        const CueType type = cueTypes().at(index);
        this->form()->edit([&](Cue &cue) { cue.cueType = type; });
    });
    connect(m_autoAdvance, &QCheckBox::clicked, this,
            [this](bool on) { this->form()->edit([&](Cue &cue) { cue.autoAdvance = on; }); });
    connect(m_endAction, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= endActions().size())
            return;
        const VideoEndAction action = endActions().at(index);
        this->form()->edit([&](Cue &cue) { cue.videoEndAction = action; });
    });
}

QString CueTypeSection::typeHint(CueType type)
{
    switch (type) {
    case CueType::instart:
        return QStringLiteral("Duur = lengte van het filmpje. Timer telt af.");
    case CueType::countdown:
        return QStringLiteral("Countdown duur \u2014 de timer op CasparCG telt deze tijd af. Je ziet de "
                              "resterende tijd ook in de cue lijst.");
    case CueType::playlist:
        return QStringLiteral("Playlist \u2014 clips spelen automatisch achter elkaar. Totale duur = som van "
                              "alle clip-duren.");
    case CueType::talk:
        break;
    }
    return QStringLiteral("Richtlijn spreektijd \u2014 klok gaat door in overtime. Voeg lower thirds / "
                          "graphics toe als sub-items.");
}

QString CueTypeSection::explanation(CueType type, bool autoAdvance)
{
    QString text = typeHint(type).toHtmlEscaped();
    if (autoAdvance) {
        text += QStringLiteral("&nbsp;&nbsp;<span style=\"color: %1\">%2</span>")
                    .arg(cssColor(namedColor(NamedColor::green, 0.8)), autoAdvanceText().toHtmlEscaped());
    }
    return text;
}

QString CueTypeSection::autoAdvanceText()
{
    return QStringLiteral("\u2022 Gaat automatisch door naar volgende cue");
}

bool CueTypeSection::hasEndAction(CueType type)
{
    return type == CueType::instart || type == CueType::playlist;
}

void CueTypeSection::refresh(const Cue &cue)
{
    m_typePicker->setCurrentIndex(int(cueTypes().indexOf(cue.cueType)));
    if (m_autoAdvance->isChecked() != cue.autoAdvance) {
        const QSignalBlocker blocker(m_autoAdvance);
        m_autoAdvance->setChecked(cue.autoAdvance);
    }
    const bool endRow = hasEndAction(cue.cueType);
    if (m_endActionRow->isHidden() == endRow)
        m_endActionRow->setVisible(endRow);
    const int endIndex = int(endActions().indexOf(cue.videoEndAction));
    if (m_endAction->currentIndex() != endIndex) {
        const QSignalBlocker blocker(m_endAction);
        m_endAction->setCurrentIndex(endIndex);
    }
    const QString hint = explanation(cue.cueType, cue.autoAdvance);
    if (m_hint->text() != hint)
        m_hint->setText(hint);
}
