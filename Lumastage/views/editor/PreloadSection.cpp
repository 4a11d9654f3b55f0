#include "PreloadSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "devices/CasparCGClient.h"
#include "model/Log.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

PreloadSection::PreloadSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    const QColor orange = namedColor(NamedColor::orange);

    m_toggle = new QCheckBox(QStringLiteral("Volgende cue preloaden"));
    m_toggle->setObjectName(QStringLiteral("preloadNext"));
    m_toggle->setFont(appFont(11));
    setTextColor(m_toggle, EditorStyle::white(0.7));
    QPixmap arrow =
        QPixmap::fromImage(SymbolIcons::image(QStringLiteral("arrow.right.circle"), QSize(28, 28), orange));
    arrow.setDevicePixelRatio(2.0);
    m_toggle->setIcon(QIcon(arrow));
    m_toggle->setIconSize(QSize(14, 14));
    QHBoxLayout *toggleRow = EditorStyle::row(rows());
    toggleRow->addWidget(m_toggle);
    toggleRow->addStretch(1);

    m_info = EditorStyle::hint(
        QStringLiteral(
            "LOADBG wordt 2 sec voor het einde verstuurd \u2014 volgende cue start dan direct zonder "
            "zwart beeld"),
        0.35);
    m_info->hide();
    rows()->addWidget(m_info);

    m_test = new QWidget;
    auto *testRow = new QHBoxLayout(m_test);
    testRow->setContentsMargins(0, 0, 0, 0);
    testRow->setSpacing(8);
    m_testButton = EditorButtons::solidButton(QStringLiteral("Test LOADBG"),
                                              QStringLiteral("arrow.down.circle"), orange, 12, 6);
    m_testButton->setObjectName(QStringLiteral("testLoadBackground"));
    m_testButton->setFont(appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::rounded));
    testRow->addWidget(m_testButton);
    m_line = plainLabel(QString(), appFont(EditorStyle::caption2Size, QFont::Normal, FontDesign::monospaced),
                        namedColor(NamedColor::orange, 0.6));
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testRow->addWidget(m_line, 1);
    m_test->hide();
    rows()->addWidget(m_test);

    const CueBinding binding = form->cue();
    connect(m_toggle, &QCheckBox::clicked, this,
            [binding](bool checked) { binding.update([&](Cue &cue) { cue.preloadNext = checked; }); });
    connect(m_testButton, &QPushButton::clicked, this, &PreloadSection::testLoadBackground);
}

void PreloadSection::refresh(const Cue &cue)
{
    if (m_toggle->isChecked() != cue.preloadNext) {
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(cue.preloadNext);
    }
    if (m_info->isHidden() == cue.preloadNext)
        m_info->setVisible(cue.preloadNext);
    // Whatever the toggle says, the try needs a clip and a device.
    const bool testable = !cue.mediaName.isEmpty() && cue.targetDeviceID.has_value();
    if (m_test->isHidden() == testable)
        m_test->setVisible(testable);
    if (testable) {
        // The line the hub sends, so what is shown is what goes out, quoting included.
        const QString line = CasparCGClient::loadBackgroundLine(cue.channel, cue.layer, cue.mediaName);
        if (m_line->text() != line)
            m_line->setText(line);
    }
}

void PreloadSection::testLoadBackground()
{
    const Cue cue = form()->cue().read();
    logLine(QStringLiteral("[PRELOAD TEST] Manual LOADBG: '") + cue.mediaName + QStringLiteral("' on ") +
            QString::number(cue.channel) + QLatin1Char('-') + QString::number(cue.layer));
    if (!cue.targetDeviceID || !form()->casparClient())
        return;
    form()->casparClient()->loadBackground(*cue.targetDeviceID, cue.channel, cue.layer, cue.mediaName);
}
