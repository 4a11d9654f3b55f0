// A Spreektijd cue's media items with their template data, played and stopped by hand.
#pragma once

#include "EditorSection.h"

#include <QList>
#include <optional>

class CasparCGClient;
class KeyedRowList;
class MediaItemRow;
class QPushButton;

class MediaItemsSection : public EditorSection {
    Q_OBJECT
public:
    explicit MediaItemsSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;

    // The device a new item starts on: the second CasparCG device of the list when there are two or more,
    // the only one when there is one, else none; a local output is never chosen.
    static std::optional<QUuid> defaultDeviceID(const CasparCGClient &hub);
    // The item "Toevoegen" appends to a cue that holds count items.
    static MediaItem newItem(qsizetype count, const std::optional<QUuid> &device);
    // The item "Timer" appends: the countdown template with its six values.
    static MediaItem newCountdownItem(qsizetype count, const std::optional<QUuid> &device);

    QPushButton *addButton() const { return m_add; }
    QPushButton *timerButton() const { return m_timer; }
    QWidget *emptyHint() const { return m_hint; }
    MediaItemRow *row(const QUuid &itemID) const;

private:
    void append(bool countdown);

    QPushButton *m_add;
    QPushButton *m_timer;
    QWidget *m_hint;
    KeyedRowList *m_rows;
};
