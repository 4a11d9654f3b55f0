// The overview's context menus and the group-name alert.
#include "ShowOverviewView.h"
#include "model/AppLanguage.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Each text is looked up in the shared app language when the menu is built, so the menu follows
// the language active at that moment.
QString localizedText(const char *key)
{
    return AppLanguage::shared().localized(QString::fromLatin1(key));
}

// The count fills the localized pattern as its single argument, e.g. "cue.delete_multi" with 3
// when three selected cues remain.
QString trCount(const char *key, qsizetype count)
{
    return formatLocalized(localizedText(key), {qlonglong(count)});
}

void markDestructive(QAction *action)
{
    // Qt menus have no destructive role; the tint tells the operator this item removes cues.
    action->setProperty("destructive", true);
}
} // namespace

// A linear scan of the show by id that returns nullopt once the cue has gone; the deferred actions
// below use it to notice deletions and moves.
std::optional<qsizetype> ShowOverviewView::indexOfCue(const QUuid &cueID) const
{
    const QList<Cue> &cues = m_model->cues();
    for (qsizetype i = 0; i < cues.size(); ++i)
        if (cues[i].id == cueID)
            return i;
    return std::nullopt;
}

// The group menu appears only for a right-click on a row that belongs to a selection of two or
// more. Any other row, even while others are selected, gets its own single-cue menu.
QMenu *ShowOverviewView::buildCueContextMenu(const QUuid &cueID, QWidget *parent)
{
    if (m_selected.size() >= 2 && m_selected.contains(cueID))
        return buildMultiSelectionMenu(parent);
    return buildSingleCueMenu(cueID, parent);
}

QMenu *ShowOverviewView::buildMultiSelectionMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // n counts only selected cues that are still in the show, so a stale id in the selection does
    // not raise the number in the labels.
    const qsizetype n = selectedIndices().size();
    menu->addAction(trCount("cue.group_make", n), this, [this] { openGroupNameAlert(); });
    menu->addSeparator();
    menu->addAction(localizedText("cue.deselect"), this, [this] { clearSelection(); });
    menu->addSeparator();
    QAction *remove = menu->addAction(trCount("cue.delete_multi", n), this, [this] {
        // Positions are taken now: a cue deleted or moved since the menu opened is not hit by mistake.
        const QList<qsizetype> indices = selectedIndices();
        if (!indices.isEmpty())
            m_model->deleteCues(indices);
        // The selection is cleared even when no selected cue was left to delete.
        clearSelection();
    });
    markDestructive(remove);
    return menu;
}

QMenu *ShowOverviewView::buildSingleCueMenu(const QUuid &cueID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const std::optional<qsizetype> at = indexOfCue(cueID);
    // A cue that has left the show yields an empty menu, not null, so the caller still gets a menu
    // it owns.
    if (!at)
        return menu;
    // i, cue and count reflect the show at build time and decide only which items appear and which
    // are enabled; run-time actions use the k found by run.
    const qsizetype i = *at;
    const QList<Cue> &cues = m_model->cues();
    const Cue &cue = cues[i];
    const qsizetype count = cues.size();
    // Every action looks its cue up again: the list may have changed while the menu was open.
    auto run = [this, cueID](std::function<void(qsizetype)> action) {
        return [this, cueID, action] {
            if (const auto k = indexOfCue(cueID))
                action(*k);
        };
    };
    menu->addAction(localizedText("cue.edit"), this, run([this](qsizetype k) {
                        if (onEditCue)
                            onEditCue(m_model->cues()[k]);
                    }));
    menu->addAction(localizedText("cue.trigger"), this, run([this](qsizetype k) { m_model->playCue(k); }));
    // The cue on air cannot be replaced; the picker's title is the same in both languages.
    if (m_model->currentCueIndex() != i && onReplaceCue)
        menu->addAction(QStringLiteral("Replace Cue On-The-Fly..."), this,
                        [this, cueID] { onReplaceCue(cueID); });
    // Verification is offered only for a cue that names media and has a target device.
    if (!cue.mediaName.isEmpty() && cue.targetDeviceID) {
        menu->addSeparator();
        menu->addAction(localizedText("cue.verify_media"), this,
                        [this, cueID] { m_model->verifyMedia(cueID); });
    }
    menu->addSeparator();
    menu->addAction(localizedText("cue.new_above"), this, run([this](qsizetype k) {
                        if (onInsertCue)
                            onInsertCue(k);
                    }));
    menu->addAction(localizedText("cue.new_below"), this, run([this](qsizetype k) {
                        if (onInsertCue)
                            onInsertCue(k + 1);
                    }));
    menu->addSeparator();
    // Besides the enabled state set from i, k >= 1 is checked again when the action runs, since
    // the cue may have reached the top while the menu was open.
    QAction *up = menu->addAction(localizedText("cue.move_up"), this, run([this](qsizetype k) {
                                      if (k >= 1)
                                          animateRowMoves([this, k] { m_model->moveCues({k}, k - 1); });
                                  }));
    up->setEnabled(i > 0);
    QAction *down = menu->addAction(localizedText("cue.move_down"), this, run([this](qsizetype k) {
                                        // The same check runs at the bottom end: it does nothing
                                        // if the cue has become the last one by then.
                                        if (k < m_model->cues().size() - 1)
                                            animateRowMoves([this, k] { m_model->moveCue(k); });
                                    }));
    down->setEnabled(i < count - 1);
    menu->addSeparator();
    // An ungrouped cue can start a group with the cue after it, or join the group of the cue
    // directly above; a grouped cue is offered only removal.
    if (!cue.groupID) {
        if (i < count - 1)
            menu->addAction(localizedText("cue.group_with_next"), this, run([this](qsizetype k) {
                                animateRowMoves([this, k] { m_model->groupWithNextCue(k); });
                            }));
        if (i > 0 && cues[i - 1].groupID)
            menu->addAction(localizedText("cue.add_to_group_above"), this, run([this](qsizetype k) {
                                // The action works on a copy of the list: the cue takes the group
                                // id of the cue above, and the whole list is written back with one
                                // setCues inside the slide.
                                QList<Cue> list = m_model->cues();
                                if (k >= 1 && list[k - 1].groupID) {
                                    list[k].groupID = list[k - 1].groupID;
                                    animateRowMoves([this, &list] { m_model->setCues(list); });
                                }
                            }));
    } else {
        // The label counts the members of the cue's group as it stood when the menu was built.
        menu->addAction(
            trCount("cue.remove_from_group", m_model->groupMemberIndices(i).size()), this,
            run([this](qsizetype k) { animateRowMoves([this, k] { m_model->removeFromGroup(k); }); }));
    }
    menu->addSeparator();
    menu->addAction(localizedText("cue.duplicate"), this,
                    run([this](qsizetype k) { m_model->duplicateCue(k); }));
    menu->addSeparator();
    markDestructive(menu->addAction(localizedText("cue.delete"), this,
                                    run([this](qsizetype k) { m_model->deleteCues({k}); })));
    return menu;
}

QMenu *ShowOverviewView::buildViewMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(localizedText("cue.new"), this, [this] { m_model->addCue(); });
    return menu;
}

void ShowOverviewView::openGroupNameAlert()
{
    // The selection is fixed as ids when the alert opens, so later changes to the selection or
    // moves of rows do not change which cues the alert groups.
    const QList<qsizetype> indices = selectedIndices();
    m_pendingGroupCueIDs.clear();
    for (qsizetype i : indices)
        m_pendingGroupCueIDs.append(m_model->cues()[i].id);
    // Opening the alert again replaces one that is still open.
    delete m_groupNameAlert;
    auto *alert = new QDialog(this);
    m_groupNameAlert = alert;
    alert->setWindowTitle(localizedText("cue.group_name_alert_title"));
    auto *layout = new QVBoxLayout(alert);
    auto *title = new QLabel(localizedText("cue.group_name_alert_title"), alert);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto *message = new QLabel(trCount("cue.group_name_alert_msg", indices.size()), alert);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *name = new QLineEdit(alert);
    name->setPlaceholderText(localizedText("cue.group_name_placeholder"));
    layout->addWidget(name);
    auto *buttons = new QDialogButtonBox(alert);
    QPushButton *make = buttons->addButton(localizedText("cue.make_group_btn"), QDialogButtonBox::AcceptRole);
    make->setObjectName(QStringLiteral("make"));
    QPushButton *cancel = buttons->addButton(localizedText("quit.cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(make, &QPushButton::clicked, this, [this, alert, name] {
        // The cues chosen when the alert opened, wherever they stand now; a cue deleted meanwhile is skipped.
        QList<qsizetype> positions;
        for (const QUuid &id : std::as_const(m_pendingGroupCueIDs))
            if (const auto k = indexOfCue(id))
                positions.append(*k);
        // Sorted because the ids were collected in the old order and the cues may have moved
        // since, while the group is made from ascending positions.
        std::sort(positions.begin(), positions.end());
        const QString groupName = name->text();
        animateRowMoves([this, &positions, &groupName] { m_model->createGroup(positions, groupName); });
        clearSelection();
        // deleteLater because this runs inside the alert's own button click; clearing the member
        // makes groupNameAlert report the alert as shut.
        alert->deleteLater();
        m_groupNameAlert = nullptr;
    });
    connect(cancel, &QPushButton::clicked, this, [this, alert] {
        m_pendingGroupCueIDs.clear();
        alert->deleteLater();
        m_groupNameAlert = nullptr;
    });
    // The alert is modal but opened with open(), not exec(), so this call returns at once and the
    // outcome arrives only through the two button connections.
    alert->setModal(true);
    alert->open();
}
