/*
 * Shows a one-row summary of the view model's media check: a symbol and a count text on a tinted
 * background. refresh runs at construction and on every change of the per-cue results or the cue
 * list. It hides the badge until at least one cue has a definite result and the summary has at
 * least one checkable cue. It then picks one tone (red, orange or green) that colours the symbol,
 * the text and the background together.
 */
#include "MediaAvailabilityBadge.h"

#include "views/style/SymbolLabel.h"
#include "engine/CueListViewModel.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QHBoxLayout>
#include <QLabel>

MediaAvailabilityBadge::MediaAvailabilityBadge(CueListViewModel *viewModel, QWidget *parent)
    : QFrame(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("mediaAvailabilityBadge"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_symbol = new SymbolLabel(QString(), 10, Qt::white);
    row->addWidget(m_symbol);
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("mediaAvailabilityText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(appFont(10, QFont::Medium, FontDesign::monospaced));
    row->addWidget(m_text);
    connect(m_viewModel, &CueListViewModel::mediaVerificationStatusesChanged, this,
            &MediaAvailabilityBadge::refresh);
    connect(m_viewModel, &CueListViewModel::cuesChanged, this, &MediaAvailabilityBadge::refresh);
    refresh();
}

QString MediaAvailabilityBadge::text() const
{
    return m_text->text();
}

void MediaAvailabilityBadge::refresh()
{
    using Status = CueListViewModel::MediaVerificationStatus;
    // Only verified, missing and noConnection count as definite; any other status leaves the badge
    // hidden, however many cues there are.
    bool anyDefinite = false;
    for (const Status status : m_viewModel->mediaVerificationStatuses()) {
        if (status == Status::verified || status == Status::missing || status == Status::noConnection) {
            anyDefinite = true;
            break;
        }
    }
    const CueListViewModel::MediaVerificationSummary summary = m_viewModel->mediaVerificationSummary();
    // m_shown is kept apart from isVisible, which also depends on the parent being shown.
    m_shown = anyDefinite && summary.checkable >= 1;
    setVisible(m_shown);
    if (!m_shown)
        return;
    // Missing outranks no-connection, which outranks green. For example, 1 missing and 2
    // unreachable gives red.
    m_showsMissing = summary.missing > 0;
    // Media on a server that could not be asked is neither found nor missing: said apart, in orange.
    const NamedColor tone = m_showsMissing             ? NamedColor::red
                            : summary.noConnection > 0 ? NamedColor::orange
                                                       : NamedColor::green;
    const QColor color = namedColor(tone);
    if (tone == NamedColor::green) {
        m_symbol->setSymbol(QStringLiteral("checkmark.circle.fill"), color);
        // With 7 verified out of 9 checkable, the text reads "7/9"; cues not yet checked still
        // count in the total.
        m_text->setText(QString::number(summary.verified) + QLatin1Char('/') +
                        QString::number(summary.checkable));
    } else {
        m_symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), color);
        // Only non-zero counts appear. For example, 2 missing and 1 unreachable reads "2
        // ontbreekt, 1 niet verbonden", and 0 missing with 3 unreachable reads "3 niet verbonden".
        QStringList parts;
        if (summary.missing > 0)
            parts.append(QString::number(summary.missing) + QStringLiteral(" ontbreekt"));
        if (summary.noConnection > 0)
            parts.append(QString::number(summary.noConnection) + QStringLiteral(" niet verbonden"));
        m_text->setText(parts.join(QStringLiteral(", ")));
    }
    // The text takes the full tone, and the background takes the same tone with 0.1 passed to
    // namedColor.
    m_text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    setStyleSheet(QStringLiteral("#mediaAvailabilityBadge { background: %1; border-radius: 4px; }")
                      .arg(cssColor(namedColor(tone, 0.1))));
}
