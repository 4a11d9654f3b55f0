/*
 * Hosts the editor for one cue: a header band with the cue's title and a Done button above a
 * CueDetailView bound to the cue by ID. On each cuesChanged from the model it emits cueRemoved
 * once the cue no longer exists. Otherwise it updates the header, emitting editorTitleChanged only
 * when the text changes. Done and a plain Return outside text inputs both call the onClose
 * callback, which may be empty.
 */
#include "EditCueContentView.h"

#include "CueBinding.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "engine/CueListViewModel.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/ShownLine.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

EditCueContentView::EditCueContentView(CueListViewModel *model, const QUuid &cueID,
                                       std::function<void()> onClose, MediaSyncManager *mediaSyncManager,
                                       QWidget *parent)
    : QWidget(parent), m_model(model), m_cueID(cueID), m_onClose(std::move(onClose))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Linux windows have no navigation title of their own: the header band carries it, next to "Done".
    auto *band = new QWidget;
    band->setObjectName(QStringLiteral("editorToolbar"));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(16, 10, 16, 10);
    m_header = plainLabel(QString(), appFont(EditorStyle::headlineSize, QFont::DemiBold), Qt::white);
    m_header->setTextFormat(Qt::PlainText);
    bandLayout->addWidget(m_header, 1);
    m_doneButton = new QPushButton(QStringLiteral("Done"));
    // Done is neither default nor auto-default, so Return reaches keyPressEvent below instead of
    // pressing the button.
    m_doneButton->setDefault(false);
    m_doneButton->setAutoDefault(false);
    bandLayout->addWidget(m_doneButton);
    layout->addWidget(band);
    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    const CueBinding binding(model, cueID);
    // Both callbacks hold the model as a QPointer, so a model destroyed before a drop or a verify
    // is skipped rather than used.
    m_form = new CueDetailView(
        binding, model ? model->casparClient() : nullptr,
        [model = QPointer<CueListViewModel>(model), cueID](const QList<QUrl> &urls) {
            if (model)
                model->assignDroppedMedia(urls, cueID);
        },
        [model = QPointer<CueListViewModel>(model), cueID]() {
            if (model)
                model->verifyMedia(cueID);
        },
        mediaSyncManager);
    layout->addWidget(m_form, 1);

    // Without a model, the header is set once below and never updated.
    if (model)
        connect(model, &CueListViewModel::cuesChanged, this, &EditCueContentView::cuesChanged);
    refreshHeader();
}

void EditCueContentView::cuesChanged()
{
    // With a null model nothing is checked and only the header is refreshed.
    if (m_model && !CueBinding(m_model, m_cueID).exists()) {
        emit cueRemoved();
        return;
    }
    refreshHeader();
}

QString EditCueContentView::editorTitle(const QString &cueTitle)
{
    return QStringLiteral("Edit Cue \u2014 ") + cueTitle;
}

QString EditCueContentView::headerText() const
{
    return m_header->text();
}

void EditCueContentView::refreshHeader()
{
    const QString text = shownLine(editorTitle(CueBinding(m_model, m_cueID).read().title));
    // The early return keeps editorTitleChanged from firing on every model change that leaves the
    // title as it was.
    if (m_header->text() == text)
        return;
    m_header->setText(text);
    emit editorTitleChanged(text);
}

void EditCueContentView::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, which is masked out. Any other modifier, such as
    // Shift+Return, goes to the normal handling.
    if (!returnKey || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    const auto *combo = qobject_cast<QComboBox *>(focus);
    // Return inside a line edit, text edit, spin box or editable combo box is ignored here, so
    // pressing it while typing never closes the editor.
    const bool inTextInput = qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) ||
                             qobject_cast<QTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus) ||
                             (combo && combo->isEditable());
    if (inTextInput) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_onClose)
        m_onClose();
}
