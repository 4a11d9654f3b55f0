// The media browser: a window-modal sheet that shows one playout server's clips as a grid of thumbnails,
// narrows them by a search text and hands the picked name to whoever opened it.
#pragma once

#include <QDialog>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>

class CasparCGClient;
class ElidedLabel;
class PaintedButton;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStringListModel;

class MediaBrowserView : public QDialog {
    Q_OBJECT
public:
    using OnSelect = std::function<void(const QString &name)>;

    // The hub must outlive the sheet. Without a device the sheet shows that one must be chosen first.
    MediaBrowserView(CasparCGClient *hub, const std::optional<QUuid> &deviceID, OnSelect onSelect,
                     QWidget *parent = nullptr);

    // Opens a browser window-modal over parent, deleted once closed; onSelect runs at most once, with the
    // picked name, just before the sheet closes. The cue editor and the looping panel open it this way.
    static MediaBrowserView *open(QWidget *parent, CasparCGClient *hub, const std::optional<QUuid> &deviceID,
                                  OnSelect onSelect);

    // The names that contain the search text, ignoring letter case and blanks at its ends, in the list's
    // order; all for a text of blanks or none.
    static QStringList filteredMedia(const QStringList &names, const QString &searchText);
    // The symbol of a clip's kind, read from its upper-cased name.
    static QString mediaTypeIcon(const QString &name);
    // What a cell shows of a name: the part after its last "/".
    static QString cellLabel(const QString &name);

    QStringList filteredMedia() const;
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const std::optional<QString> &selectedMedia() const { return m_selectedMedia; }
    // A single click.
    void selectMedia(const QString &name);
    // "Selecteer": the selection, when there is one, goes to onSelect and the sheet closes.
    void confirmSelection();
    // A double click: that name goes to onSelect and the sheet closes.
    void pickMedia(const QString &name);
    // Asks the list again, drops the device's thumbnails at once and asks them again 1.5 s later.
    void refreshMedia();

    QListView *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    QLineEdit *searchField() const { return m_search; }
    PaintedButton *clearSearchButton() const { return m_clearSearch; }
    PaintedButton *refreshButton() const { return m_refresh; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isShowingEmptyState() const;
    // The main text of the empty panel, as shown now.
    QString emptyStateText() const;
    // The line over the list that says why the last refresh failed, shown while an older list stays in view
    // after a failed refresh and until one succeeds.
    ElidedLabel *failureNotice() const { return m_failureText; }
    // The footer's thumbnail of the selected clip, shown only when the hub holds one.
    QLabel *selectionPreview() const { return m_preview; }
    // The names whose thumbnails the grid's painted cells asked for (each once).
    const QSet<QString> &cellThumbnailRequests() const { return m_cellRequests; }
    // What a cell shows in its thumbnail area: the picture, a spinner while the picture is asked for, or
    // a mark that it could not be fetched.
    enum class ThumbnailState { shown, fetching, notFetched };
    ThumbnailState thumbnailState(const QString &name) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MediaCellDelegate;
    void loadMediaOnAppear();
    void refilter();
    void updateEmptyState();
    void updateFooter();
    void updateGridSize();
    // A painted cell without a thumbnail asks the hub for it, after the paint, once per name while missing.
    void requestFromCell(const QString &name);
    // The cells in view ask again for what they miss: after a scroll, a resize, a new list or a refresh.
    void askAgainInView();

    CasparCGClient *m_hub = nullptr;
    std::optional<QUuid> m_deviceID;
    OnSelect m_onSelect;
    QString m_searchText;
    std::optional<QString> m_selectedMedia;
    bool m_appeared = false;
    QStringList m_shown;
    QSet<QString> m_cellRequests;
    // Names asked for since the cells last came into view; a scroll, a resize or a refresh clears it, so a
    // failed thumbnail is asked again then, not on every repaint.
    QSet<QString> m_askedInView;
    QStringList m_pendingCellRequests;
    // The thumbnail keys whose last request ended without a picture: their cells stop spinning until they
    // ask again, rather than promise a picture that is not coming.
    QSet<QString> m_notFetched;

    QStringListModel *m_model = nullptr;
    QListView *m_grid = nullptr;
    // The older list stays in view when a refresh fails; this band says that it may no longer be the
    // server's.
    QWidget *m_failureBand = nullptr;
    ElidedLabel *m_failureText = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QProgressBar *m_emptySpinner = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_emptyHint = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_search = nullptr;
    PaintedButton *m_clearSearch = nullptr;
    PaintedButton *m_refresh = nullptr;
    QWidget *m_selectionSummary = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_selectedName = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_cancel = nullptr;
};
