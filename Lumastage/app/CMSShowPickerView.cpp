/*
 * Shows the server's shows in a window-modal sheet and hands the chosen id to the caller. The list
 * model holds the entries and the chosen row, and ShowRowDelegate paints each row from the model's
 * roles. select() records the chosen id and marks its row. importSelected() passes the id to
 * onSelect along with a completion that clears loading. The Import button's enabling and spinner
 * are recomputed from the selection and loading state by refreshImportButton, which each change
 * calls. When the list is empty, an empty-state panel stands where the list view would be.
 */
#include "CMSShowPickerView.h"

#include "CMSShowListModel.h"
#include "SettingsStyle.h"
#include "ShellStyle.h"
#include "views/cuelist/PanelText.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/AppFont.h"
#include "views/style/PlainLabel.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace SettingsStyle;

namespace {

const QColor sheetBackground = QColor::fromRgbF(0.07f, 0.07f, 0.12f);
const QColor secondary = namedColor(NamedColor::white, 0.55);

// Paints a show as its box: the document symbol, name over cue count and date, the check when chosen.
class ShowRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Height is 10 on top, the name line, a 3 gap, the detail line and 10 below, matching the
        // insets paint uses. Example: line heights 17 and 13 give 53. The width is whatever the
        // view offers.
        return QSize(option.rect.width(), 10 + nameHeight() + 3 + detailHeight() + 10);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = index.data(CMSShowListModel::selectedRole).toBool();
        const QColor orange = namedColor(NamedColor::orange);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel outline on pixel centres inside the row rectangle.
        const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // The chosen row gets an orange outline over an orange tint. Other rows get a faint white
        // fill and no outline.
        painter->setPen(selected ? QPen(namedColor(NamedColor::orange, 0.3), 1) : Qt::NoPen);
        painter->setBrush(selected ? namedColor(NamedColor::orange, 0.1)
                                   : namedColor(NamedColor::white, 0.04));
        painter->drawRoundedRect(box, 8, 8);

        const QRect inner = option.rect.adjusted(16, 10, -16, -10);
        // The icon is 3 larger than title3Size and centred vertically on the inner rectangle.
        const int iconSize = int(title3Size) + 3;
        SymbolIcons::paint(*painter, QStringLiteral("doc.text.fill"),
                           QRectF(inner.left(), inner.center().y() - iconSize / 2.0, iconSize, iconSize),
                           orange);
        const int checkSize = 16;
        const int textLeft = inner.left() + iconSize + 12;
        // Only the chosen row reserves the check's 16 plus a 12 gap, so its name elides earlier.
        const int textRight = inner.right() - (selected ? checkSize + 12 : 0);
        painter->setFont(nameFont());
        painter->setPen(Qt::white);
        const QRect nameRect(textLeft, inner.top(), textRight - textLeft, nameHeight());
        painter->drawText(
            nameRect, Qt::AlignLeft | Qt::AlignVCenter,
            elidedLine(painter->fontMetrics(), index.data(Qt::DisplayRole).toString(), nameRect.width()));
        painter->setFont(appFont(captionSize));
        painter->setPen(secondary);
        // bottom() is the name rectangle's last pixel. Adding 1 reaches the next row, and adding 3
        // more leaves the gap sizeHint counts.
        const QRect detailRect(textLeft, nameRect.bottom() + 1 + 3, textRight - textLeft, detailHeight());
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                          elidedLine(painter->fontMetrics(),
                                     index.data(CMSShowListModel::detailRole).toString(),
                                     detailRect.width()));
        if (selected)
            SymbolIcons::paint(
                *painter, QStringLiteral("checkmark.circle.fill"),
                QRectF(inner.right() - checkSize, inner.center().y() - checkSize / 2.0, checkSize, checkSize),
                orange);
        // Restoring undoes the font, pen, brush and render hint, so the next row starts from the
        // view's painter state.
        painter->restore();
    }

private:
    static QFont nameFont() { return appFont(bodySize, QFont::DemiBold, FontDesign::rounded); }
    // Measured on each call from the same fonts paint uses, so sizeHint and paint agree.
    static int nameHeight() { return QFontMetrics(nameFont()).height(); }
    static int detailHeight() { return QFontMetrics(appFont(captionSize)).height(); }
};

} // namespace

CMSShowPickerView::CMSShowPickerView(QList<CMSShowEntry> shows, SelectAction onSelect,
                                     std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent), m_shows(new CMSShowListModel(std::move(shows), this)), m_onSelect(std::move(onSelect)),
      m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("cmsShowPicker"));
    setWindowTitle(QStringLiteral("Kies een show"));
    // Window-modal: only the parent window is blocked, not the rest of the program.
    setWindowModality(Qt::WindowModal);
    setFixedSize(480, 420);
    ShellStyle::fillBackground(this, sheetBackground);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(QStringLiteral("Kies een show"),
                                 appFont(headlineSize, QFont::Bold, FontDesign::rounded), Qt::white));
    titles->addWidget(plainLabel(QStringLiteral("Selecteer welke show je wilt importeren van de server"),
                                 appFont(captionSize), secondary));
    header->addLayout(titles);
    header->addStretch();
    m_cancelButton = new QPushButton(QStringLiteral("Annuleer"));
    m_cancelButton->setFont(appFont(bodySize));
    ShellStyle::plainTextButton(m_cancelButton, secondary);
    // Cancel only reports to the caller through onCancel; this sheet does not close itself here.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    header->addWidget(m_cancelButton);
    column->addLayout(header);
    column->addWidget(horizontalDivider(nullptr));

    // Decided once at construction, from the entries given.
    if (m_shows->shows().isEmpty()) {
        m_emptyState = new QWidget;
        auto *empty = new QVBoxLayout(m_emptyState);
        empty->setContentsMargins(40, 40, 40, 40);
        empty->setSpacing(12);
        empty->addStretch();
        empty->addWidget(new SymbolLabel(QStringLiteral("doc.text.magnifyingglass"), 36, secondary), 0,
                         Qt::AlignHCenter);
        empty->addWidget(
            plainLabel(QStringLiteral("Geen shows gevonden op de server"), appFont(calloutSize), secondary),
            0, Qt::AlignHCenter);
        empty->addWidget(plainLabel(QStringLiteral("Maak eerst een show aan in het CMS (cms.php)"),
                                    appFont(captionSize), namedColor(NamedColor::white, 0.55 * 0.6)),
                         0, Qt::AlignHCenter);
        empty->addStretch();
        column->addWidget(m_emptyState, 1);
    } else {
        m_list = new QListView;
        m_list->setObjectName(QStringLiteral("cmsShows"));
        m_list->setFrameShape(QFrame::NoFrame);
        // The view keeps no selection of its own. The chosen state lives in the model's
        // selectedRole, and the delegate paints it.
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setSpacing(3);
        m_list->setItemDelegate(new ShowRowDelegate(m_list));
        QPalette listPalette = m_list->palette();
        listPalette.setColor(QPalette::Base, Qt::transparent);
        m_list->setPalette(listPalette);
        m_list->viewport()->setAutoFillBackground(false);
        // Every row has the delegate's one height: the view never asks each of a long list for its size.
        m_list->setUniformItemSizes(true);
        m_list->setModel(m_shows);
        // clicked carries the row; select() checks its range.
        connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { select(index.row()); });
        // 16 around the rows and 6 between them, with the spacing's 3 on each side of a row.
        auto *body = new QWidget;
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(13, 13, 13, 13);
        bodyLayout->addWidget(m_list);
        column->addWidget(body, 1);
    }
    column->addWidget(horizontalDivider(nullptr));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    footer->addStretch();
    m_importButton = new QPushButton(QStringLiteral("Importeer"));
    m_importButton->setFont(appFont(bodySize));
    ShellStyle::prominentButton(m_importButton, namedColor(NamedColor::orange));
    connect(m_importButton, &QPushButton::clicked, this, &CMSShowPickerView::importSelected);
    footer->addWidget(m_importButton);
    column->addLayout(footer);

    // The spinner is a child of the Import button and is centred over it in refreshImportButton.
    m_spinner = new ActivitySpinner(Qt::white, m_importButton);
    m_spinner->hide();
    // At first nothing is chosen, so Import starts disabled and the spinner hidden.
    refreshImportButton();
}

QString CMSShowPickerView::detailText(int row) const
{
    // A row outside the list gives an empty string.
    return row >= 0 && row < m_shows->shows().size() ? CMSShowListModel::detailText(m_shows->shows().at(row))
                                                     : QString();
}

void CMSShowPickerView::reject()
{
    // Escape and window close come here. With onCancel the sheet stays open for the caller to
    // handle; without one it closes as a plain dialog.
    if (m_onCancel)
        m_onCancel();
    else
        QDialog::reject();
}

void CMSShowPickerView::select(int row)
{
    if (row < 0 || row >= m_shows->shows().size())
        return;
    // A tap on the chosen row keeps it; nothing deselects.
    m_selectedID = m_shows->shows().at(row).id;
    m_shows->setSelectedRow(row);
    refreshImportButton();
}

void CMSShowPickerView::importSelected()
{
    // Nothing happens before a choice, or while an import is still loading, so one click starts at
    // most one import.
    if (!m_selectedID || m_isLoading)
        return;
    setLoading(true);
    // Without onSelect, loading is set and undone at once, and the button ends up enabled again.
    if (!m_onSelect) {
        setLoading(false);
        return;
    }
    // The main window closes the sheet while the import goes on: only a sheet still there stops loading.
    const QPointer<CMSShowPickerView> self(this);
    // The completion may run later from the caller. The QPointer makes it do nothing once the
    // sheet has been deleted.
    m_onSelect(*m_selectedID, [self] {
        if (self)
            self->setLoading(false);
    });
}

void CMSShowPickerView::setLoading(bool loading)
{
    m_isLoading = loading;
    refreshImportButton();
}

void CMSShowPickerView::refreshImportButton()
{
    m_importButton->setEnabled(m_selectedID && !m_isLoading);
    // The spinner is centred using the button's sizeHint, not its current geometry. Example: a
    // 100×30 hint and a 16×16 spinner put it at (42, 7).
    m_spinner->move((m_importButton->sizeHint().width() - m_spinner->width()) / 2,
                    (m_importButton->sizeHint().height() - m_spinner->height()) / 2);
    m_spinner->setVisible(m_isLoading);
}
