// The key mapping section of the Stream Deck card: the connected model's keys in the deck's own layout, each
// showing its action, a menu per key to bind an action, Reset and the colour legend.
#pragma once

#include "StreamDeckAction.h"
#include "StreamDeckModel.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class CueListViewModel;
class QLabel;
class QMenu;
class StreamDeckManager;

// One key of the grid; a click opens its menu, built from the show as it is at that moment.
class StreamDeckKeyCell : public QPushButton {
    Q_OBJECT
public:
    explicit StreamDeckKeyCell(int keyIndex, QWidget *parent = nullptr);

    int keyIndex() const { return m_keyIndex; }
    // The key's text ("---" for no action) and colour.
    void showAction(const StreamDeckAction &action);
    QString keyText() const { return m_keyText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_keyIndex = 0;
    QString m_keyText;
    QColor m_fill;
};

class StreamDeckKeyMappingView : public QWidget {
    Q_OBJECT
public:
    StreamDeckKeyMappingView(StreamDeckManager *manager, CueListViewModel *viewModel, StreamDeckModel model,
                             QWidget *parent = nullptr);

    StreamDeckModel model() const { return m_model; }
    const QList<StreamDeckKeyCell *> &cells() const { return m_cells; }
    int columnCount() const { return m_columns; }
    QPushButton *resetButton() const { return m_resetButton; }
    // The menu of a key over the current show; each entry binds its action to the key.
    QMenu *buildMenu(int keyIndex, QWidget *parent) const;
    // Menu titles show "&" as itself.
    static QString menuText(const QString &text);

    void refreshKeys();
    void retranslate();

private:
    QPointer<StreamDeckManager> m_manager;
    QPointer<CueListViewModel> m_viewModel;
    StreamDeckModel m_model;
    int m_columns = 0;
    QList<StreamDeckKeyCell *> m_cells;
    QLabel *m_title = nullptr;
    QPushButton *m_resetButton = nullptr;
};
