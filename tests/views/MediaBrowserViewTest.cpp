// The media browser over the real hub and a loopback playout server: the shown list, the kind symbols and
// labels, the opening and refresh requests, thumbnails asked by painted cells, picking and the empty panel.
#include "views/cuelist/MediaBrowserView.h"
#include "PlayoutPanelFixture.h"
#include "views/cuelist/PaintedButton.h"
#include "views/style/ElidedLabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// Each case gives a name, the symbol name mediaTypeIcon must return for it and the text cellLabel
// must show; for example "loop/intro" gives "repeat" and "intro", so a label keeps only the part
// after the slash, and "FOLDER/" gives an empty label.
TEST(MediaBrowserViewRulesTest, KindSymbolAndCellLabel)
{
    struct Case {
        QString name;
        QString symbol;
        QString label;
    };
    const QList<Case> cases = {
        {"CLIP.WAV", "waveform", "CLIP.WAV"},
        {"MUSIC_MP3", "waveform", "MUSIC_MP3"},
        {"BG_AUDIO", "waveform", "BG_AUDIO"},
        {"WAVES", "film", "WAVES"},
        {"BG_LT_INTRO", "repeat", "BG_LT_INTRO"},
        {"loop/intro", "repeat", "intro"},
        {"SALT", "text.below.photo", "SALT"},
        {"BELT", "text.below.photo", "BELT"},
        {"lower/name", "text.below.photo", "name"},
        {"gfx_strap", "text.below.photo", "gfx_strap"},
        {"LOWER/SPEAKER_1", "text.below.photo", "SPEAKER_1"},
        {"FOLDER/", "film", ""},
        {"AMB", "film", "AMB"},
    };
    // SCOPED_TRACE puts the case's name on any failure, since every case runs inside this one
    // test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(MediaBrowserView::mediaTypeIcon(c.name), c.symbol);
        EXPECT_EQ(MediaBrowserView::cellLabel(c.name), c.label);
    }
}

// filteredMedia is called directly on a fixed name list. The expected results show three rules:
// matches keep the list's order, letter case is ignored, and blanks at the ends of the search are
// dropped (tab and no-break space included) while a blank inside it is kept.
TEST(MediaBrowserViewRulesTest, FilterKeepsOrderAndIgnoresCaseAndBlanksAtTheEnds)
{
    // "ÉCLAT" and "eclat" check that ignoring case does not also ignore accents: "éclat" finds
    // only "ÉCLAT".
    const QStringList names{"INTRO_V2", "Outro", "SUB/Intro Two", "ÉCLAT", "eclat"};
    struct Case {
        QString search;
        QStringList shown;
    };
    // A search of blanks only is treated like the empty search and shows every name.
    const QList<Case> cases = {
        {"", names},
        {"intro", {"INTRO_V2", "SUB/Intro Two"}},
        {" intro", {"INTRO_V2", "SUB/Intro Two"}},
        {"intro ", {"INTRO_V2", "SUB/Intro Two"}},
        {"\tintro\u00A0 ", {"INTRO_V2", "SUB/Intro Two"}},
        {"   ", names},
        // A blank inside the text is searched for.
        {"o t", {"SUB/Intro Two"}},
        {"sub/", {"SUB/Intro Two"}},
        {"éclat", {"ÉCLAT"}},
        {"zzz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(MediaBrowserView::filteredMedia(names, c.search), c.shown);
    }
}

// Adds a shown host window for the sheet and the list of names that reached the pick callback, so
// tests can compare picks with the names they expect.
class MediaBrowserViewTest : public PlayoutPanelFixture {
protected:
    // Each call makes a fresh 800x600 host and opens the sheet on it for the given device, or for
    // none; the callback appends every picked name to picks.
    MediaBrowserView *openBrowser(std::optional<QUuid> device)
    {
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        host->show();
        MediaBrowserView *sheet = MediaBrowserView::open(host.get(), &hub(), device,
                                                         [this](const QString &name) { picks.append(name); });
        // Waiting until the sheet is exposed keeps later clicks and grabs from hitting a widget
        // that is not yet on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }

    void TearDown() override { host.reset(); }

    // Finds a cell by its shown text with a linear scan of column 0; an invalid index comes back
    // when no row shows that name.
    QModelIndex indexOf(MediaBrowserView *sheet, const QString &name) const
    {
        const QAbstractItemModel *items = sheet->grid()->model();
        for (int row = 0; row < items->rowCount(); ++row)
            if (items->index(row, 0).data().toString() == name)
                return items->index(row, 0);
        return {};
    }

    // All thumbnail lines the server has received so far; a count taken before an action and one
    // taken after it give the number of requests the action caused.
    QStringList thumbnailRequests() const
    {
        return receivedStartingWith(QStringLiteral("THUMBNAIL RETRIEVE"));
    }

    std::unique_ptr<QWidget> host;
    QStringList picks;
};

TEST_F(MediaBrowserViewTest, OpeningFetchesTheListOnceAndPaintedCellsGetTheirThumbnails)
{
    MediaBrowserView *sheet = openBrowser(server.id);
    // Opening sends exactly one CLS line for the list.
    EXPECT_EQ(receivedStartingWith(QStringLiteral("CLS")), QStringList({QStringLiteral("CLS")}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheet->countLabel()->text() == QLatin1String("5 items"); }, 15000));
    // Only the cells' own requests: the opening batch ran over the list cached then, which was empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().thumbnails().value(server.id).size() == 5; }, 15000));
    // The sheet counts five cell requests and the server saw five lines, so no thumbnail was asked
    // twice.
    EXPECT_EQ(sheet->cellThumbnailRequests().size(), 5);
    EXPECT_EQ(thumbnailRequests().size(), 5);
    // A name with a slash is sent whole, in quotes.
    EXPECT_TRUE(thumbnailRequests().contains(QStringLiteral("THUMBNAIL RETRIEVE \"SUB/CLIP_720P50\"")));
    // The probe point lies inside the AMB cell at its horizontal centre; the pixel there is white
    // only when the thumbnail, not the placeholder, was painted.
    const QImage grid = sheet->grid()->viewport()->grab().toImage();
    const QRect amb = sheet->grid()->visualRect(indexOf(sheet, QStringLiteral("AMB")));
    // The stripe of the thumbnail is white; the placeholder has none.
    EXPECT_EQ(QColor(grid.pixel(amb.center().x(), amb.top() + 6 + 6 + 45)).lightness(), 255);

    // The count label and the filtered list follow the search at once, with no wait; the clear
    // button shows while there is search text.
    sheet->setSearchText(QStringLiteral("intro"));
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("1 items"));
    EXPECT_EQ(sheet->filteredMedia(), QStringList({QStringLiteral("INTRO_V2")}));
    EXPECT_TRUE(sheet->clearSearchButton()->isVisibleTo(sheet));
    // Clearing the search brings back all five cells and hides the button again.
    QTest::mouseClick(sheet->clearSearchButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("5 items"));
    EXPECT_FALSE(sheet->clearSearchButton()->isVisibleTo(sheet));
    sheet->reject();

    // A second opening shows the cached list at once and asks no list.
    MediaBrowserView *again = openBrowser(server.id);
    // The count is checked without a wait: the list comes from the hub's cache, and the CLS count
    // stays at one.
    EXPECT_EQ(again->countLabel()->text(), QStringLiteral("5 items"));
    EXPECT_EQ(receivedStartingWith(QStringLiteral("CLS")).size(), 1);
    again->reject();
}

TEST_F(MediaBrowserViewTest, PickingCallsOnSelectOnceAndCloses)
{
    // The list is fetched into the hub before the loop, so every sheet opened below shows its five
    // cells at once and the clicks find them.
    hub().fetchMediaList(server.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().mediaList(server.id).size() == 5; }, 15000));
    struct Case {
        QString name;
        std::function<void(MediaBrowserView *)> act;
        QStringList picks;
    };
    // Double click picks the cell under the pointer even when another was selected, Return picks
    // the selected cell, and Escape closes without a pick although a cell is selected.
    const QList<Case> cases = {
        {"double click on another cell than the selected one",
         [this](MediaBrowserView *sheet) {
             QListView *grid = sheet->grid();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                               grid->visualRect(indexOf(sheet, "AMB")).center());
             // A single click only selects; picks stays empty until the double click.
             EXPECT_EQ(sheet->selectedMedia(), std::optional<QString>("AMB"));
             // A real double click: a press and release, then the second press that the system reports as
             // the double click.
             const QPoint tone = grid->visualRect(indexOf(sheet, "TONE")).center();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tone);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tone);
         },
         {"TONE"}},
        {"click then Return",
         [this](MediaBrowserView *sheet) {
             // With nothing selected yet the select button is disabled.
             EXPECT_FALSE(sheet->selectButton()->isEnabled());
             QListView *grid = sheet->grid();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                               grid->visualRect(indexOf(sheet, "OUTRO")).center());
             EXPECT_EQ(sheet->selectedMedia(), std::optional<QString>("OUTRO"));
             EXPECT_TRUE(sheet->selectButton()->isEnabled());
             QTest::keyClick(grid, Qt::Key_Return);
         },
         {"OUTRO"}},
        {"Escape with a selection",
         [this](MediaBrowserView *sheet) {
             // The selection is set through the sheet rather than by a click; Escape must still
             // leave picks empty.
             sheet->selectMedia("AMB");
             QTest::keyClick(sheet->grid(), Qt::Key_Escape);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // picks is cleared so each case's expected list holds only what its own sheet picked.
        picks.clear();
        // QPointer becomes null once the sheet is deleted, which the wait below relies on; a plain
        // pointer would keep its old address.
        QPointer<MediaBrowserView> sheet = openBrowser(server.id);
        c.act(sheet);
        EXPECT_EQ(picks, c.picks);
        // Every path, the one without a pick included, must close the sheet and delete it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 15000)) << "closed and deleted";
    }
}

TEST_F(MediaBrowserViewTest, RefreshDropsTheThumbnailsAtOnceAndTheBatchFollowsAfterClosing)
{
    QPointer<MediaBrowserView> sheet = openBrowser(server.id);
    // The baseline needs all five thumbnails cached first, or late cell requests would be counted
    // as the refresh's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().thumbnails().value(server.id).size() == 5; }, 15000));
    sheet->selectMedia(QStringLiteral("AMB"));
    // With AMB selected and its thumbnail cached, the preview shows.
    EXPECT_TRUE(sheet->selectionPreview()->isVisibleTo(sheet));
    const qsizetype requestsBefore = thumbnailRequests().size();

    // The click removes the server's entry from the hub's thumbnail cache at once, before any list
    // comes back, and the preview hides with it.
    QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(hub().thumbnails().contains(server.id));
    EXPECT_FALSE(sheet->selectionPreview()->isVisibleTo(sheet)) << "no thumbnail, no preview";
    sheet->reject();
    // The wait ends when the sheet has been deleted, so no cell of it can ask for a thumbnail
    // after this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 15000));
    // With the sheet gone no cell asks: the five come from the delayed batch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().thumbnails().value(server.id).size() == 5; }, 15000));
    // Exactly five more requests, and CLS twice: once at the opening and once at the refresh.
    EXPECT_EQ(thumbnailRequests().size(), requestsBefore + 5);
    EXPECT_EQ(receivedStartingWith(QStringLiteral("CLS")).size(), 2);
}

TEST_F(MediaBrowserViewTest, TheEmptyPanelSaysWhyNothingShows)
{
    struct Case {
        QString name;
        bool withDevice;
        QStringList serverClips;
        bool answersList;
        QString search;
        QString text;
        bool hint;
    };
    const QList<Case> cases = {
        {"no device", false, serverClips(), true, {}, "Selecteer eerst een device", false},
        {"server without clips", true, {}, true, {}, "Geen media gevonden", true},
        {"nothing matches", true, serverClips(), true, "zzz", "Geen resultaten voor \"zzz\"", false},
        {"nothing matches, blanks around", true, serverClips(), true, " zzz  ",
         "Geen resultaten voor \"zzz\"", false},
        {"server without clips, blanks searched", true, {}, true, "  ", "Geen media gevonden", true},
        {"list on its way", true, {}, false, {}, "Media laden...", false},
    };
    // Each case fills the hub's cache the way it needs, opens a sheet and checks the text of the
    // empty panel.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The device's cached list as the case needs it; then, for the last case, a server slow to answer.
        clips = c.serverClips;
        peer.setResponder([this](const QString &line) { return playoutServerReply(line, clips); });
        hub().fetchMediaList(server.id);
        // The fetch must end before the sheet opens, so the sheet starts from the cached list and
        // not from a pending fetch.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hub().isLoadingMedia(); }, 15000));
        // For the loading case the server now ignores CLS, so the sheet's own request stays
        // unanswered and the loading text is what shows.
        if (!c.answersList)
            peer.setResponder([this](const QString &line) {
                return line == QLatin1String("CLS") ? QList<QByteArray>() : playoutServerReply(line, clips);
            });
        // CLS count before the opening, for the check that a refresh without a device asks
        // nothing.
        const qsizetype listsBefore = receivedStartingWith(QStringLiteral("CLS")).size();
        MediaBrowserView *sheet = openBrowser(c.withDevice ? std::optional<QUuid>(server.id) : std::nullopt);
        // Only a server that answers lets the loading end; the loading case must stay in its
        // loading state.
        if (c.answersList) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !hub().isLoadingMedia(); }, 15000));
        }
        // Blanks around the search are dropped before it is quoted, so " zzz  " shows as "zzz".
        sheet->setSearchText(c.search);
        EXPECT_TRUE(sheet->isShowingEmptyState());
        EXPECT_EQ(sheet->emptyStateText(), c.text);
        // Without a device the refresh button sends no CLS line.
        if (!c.withDevice) {
            QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
            EXPECT_EQ(receivedStartingWith(QStringLiteral("CLS")).size(), listsBefore) << "nothing asked";
        }
        sheet->reject();
        // After closing, no fetch may still be pending when the next case sets its server.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !hub().isLoadingMedia(); }, 15000));
    }
}

TEST_F(MediaBrowserViewTest, AListThatFailsShowsWhyNotAnEmptyServer)
{
    // At the real reply limit of 5 s: the sheet is seen loading before the limit ends it.
    struct Case {
        QString name;
        std::function<QList<QByteArray>(const QString &)> server;
    };
    // The server answers every line except CLS with amcpOk; in the second case the link is also
    // closed just after.
    const QList<Case> cases = {
        {"no answer within the reply limit",
         [](const QString &line) {
             return line == QLatin1String("CLS") ? QList<QByteArray>() : amcpOk(line);
         }},
        {"link lost before the answer",
         [this](const QString &line) {
             if (line == QLatin1String("CLS"))
                 QTimer::singleShot(0, &peer, [this] { peer.closeConnections(); });
             return line == QLatin1String("CLS") ? QList<QByteArray>() : amcpOk(line);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case starts on a live link.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectionStates().value(server.id); }, 15000));
        peer.setResponder(c.server);
        MediaBrowserView *sheet = openBrowser(server.id);
        // Right after opening, before the failure, the sheet shows the loading text.
        EXPECT_EQ(sheet->emptyStateText(), QStringLiteral("Media laden..."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hub().isLoadingMedia(); }, 15000));
        EXPECT_TRUE(sheet->isShowingEmptyState());
        // The failure text needs a reason after its prefix, and the count shows zero items instead
        // of an empty server's text.
        EXPECT_TRUE(sheet->emptyStateText().startsWith(QStringLiteral("Failed to fetch media list: ")))
            << sheet->emptyStateText().toStdString();
        EXPECT_GT(sheet->emptyStateText().size(), QStringLiteral("Failed to fetch media list: ").size());
        EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("0 items"));
        sheet->reject();
    }

    // Once the lost link is made again and the server answers, the list shows and the failure goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub().connectionStates().value(server.id); }, 15000));
    peer.setResponder([this](const QString &line) { return playoutServerReply(line, clips); });
    // With the normal responder in place, the link is made again the same way the second case's
    // afterwards step does it.
    hub().connect(server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectionStates().value(server.id); }, 15000));
    MediaBrowserView *again = openBrowser(server.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->isShowingEmptyState(); }, 15000));
    EXPECT_EQ(again->countLabel()->text(), QStringLiteral("5 items"));
    // A list that arrives clears the error the hub held for this server.
    EXPECT_FALSE(hub().mediaListError(server.id).has_value());
    again->reject();
}

TEST_F(MediaBrowserViewTest, ARefreshThatFailsOverAnOlderListSaysWhyUntilOneSucceeds)
{
    struct Case {
        QString name;
        // Only the refresh that is meant to run out of time is asked under a short limit.
        double limitScale;
        std::function<QList<QByteArray>(const QString &)> server;
        // What the server does once the refresh has failed, before it answers again.
        std::function<void()> afterwards;
    };
    // The first case shortens the reply limit and answers late; the second drops the link and then
    // reconnects.
    const QList<Case> cases = {
        {"no answer within the reply limit", 0.1,
         [](const QString &line) {
             return line == QLatin1String("CLS") ? QList<QByteArray>() : amcpOk(line);
         },
         // The answer comes late; the link takes it as the expired request's, not as a list.
         [this] { peer.sendToAll(playoutServerReply(QStringLiteral("CLS"), clips).join()); }},
        {"link lost before the answer", 1.0,
         [this](const QString &line) {
             if (line == QLatin1String("CLS"))
                 QTimer::singleShot(0, &peer, [this] { peer.closeConnections(); });
             return line == QLatin1String("CLS") ? QList<QByteArray>() : amcpOk(line);
         },
         // The link is made again, as the operator's Reconnect does.
         [this] {
             EXPECT_TRUE(QTest::qWaitFor([&] { return !hub().connectionStates().value(server.id); }, 15000));
             hub().connect(server);
         }},
    };
    // One sheet serves both cases; it first shows the full list and no failure notice.
    MediaBrowserView *sheet = openBrowser(server.id);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheet->countLabel()->text() == QLatin1String("5 items"); }, 15000));
    EXPECT_FALSE(sheet->failureNotice()->isVisibleTo(sheet));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case starts on a live link; the previous case's afterwards step may still be
        // reconnecting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectionStates().value(server.id); }, 15000));
        peer.setResponder(c.server);
        {
            // The guard lives only around the click, so only the request that click starts runs
            // under the case's scale.
            const TimerScaleGuard limit(c.limitScale);
            QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
        }
        // The wait lasts until the hub holds an error for this server.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().mediaListError(server.id).has_value(); }, 30000));

        // The older list stays in view, and the line over it says why it was not renewed.
        EXPECT_FALSE(sheet->isShowingEmptyState());
        EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("5 items"));
        EXPECT_TRUE(sheet->failureNotice()->isVisibleTo(sheet));
        EXPECT_EQ(sheet->failureNotice()->fullText(),
                  QStringLiteral("Failed to fetch media list: ") + *hub().mediaListError(server.id));
        EXPECT_GT(sheet->failureNotice()->fullText().size(),
                  QStringLiteral("Failed to fetch media list: ").size());
        // A search that finds nothing there says so; the failure stays said.
        sheet->setSearchText(QStringLiteral("zzz"));
        EXPECT_EQ(sheet->emptyStateText(), QStringLiteral("Geen resultaten voor \"zzz\""));
        EXPECT_TRUE(sheet->failureNotice()->isVisibleTo(sheet));
        // The search is cleared before the server's afterwards step so the next refresh can be
        // judged by the count.
        sheet->setSearchText(QString());
        c.afterwards();

        // The next refresh that gets a list takes the line away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectionStates().value(server.id); }, 15000));
        // Serving four clips lets the count "4 items" show that this refresh got through; the
        // notice hides then.
        clips = serverClips().mid(1);
        peer.setResponder([this](const QString &line) { return playoutServerReply(line, clips); });
        QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sheet->countLabel()->text() == QLatin1String("4 items"); }, 15000));
        EXPECT_FALSE(sheet->failureNotice()->isVisibleTo(sheet));
        // Back to five clips so the next case starts from the same list.
        clips = serverClips();
        QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sheet->countLabel()->text() == QLatin1String("5 items"); }, 15000));
    }
    sheet->reject();
}

TEST_F(MediaBrowserViewTest, AThumbnailThatCannotBeFetchedAfterAFailedRefreshStopsSpinning)
{
    struct Case {
        QString name;
        // The answer to THUMBNAIL RETRIEVE once the refresh has failed.
        QList<QByteArray> thumbnail;
        // The server stops listening as well: no thumbnail connection gets through.
        bool gone;
    };
    const QList<Case> cases = {
        {"the server has no picture", {"501 THUMBNAIL RETRIEVE FAILED\r\n"}, false},
        // Each request ends at its own 6 s limit.
        {"the server does not answer", {}, false},
        {"the server is gone", {}, true},
    };
    // Thumbnail state of each shown name, in list order, for comparison with the five-entry lists
    // below.
    const auto states = [](MediaBrowserView *sheet) {
        QList<MediaBrowserView::ThumbnailState> found;
        for (const QString &name : sheet->filteredMedia())
            found.append(sheet->thumbnailState(name));
        return found;
    };
    using State = MediaBrowserView::ThumbnailState;
    const QList<State> allShown(5, State::shown);
    const QList<State> noneFetched(5, State::notFetched);

    MediaBrowserView *sheet = openBrowser(server.id);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case starts with all five thumbnails shown; after the previous case this waits for
        // the refresh to bring them back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return states(sheet) == allShown; }, 30000));
        // The refresh fails: the link is lost before the list comes.
        peer.setResponder([this, c](const QString &line) -> QList<QByteArray> {
            if (line == QLatin1String("CLS")) {
                QTimer::singleShot(0, &peer, [this, c] {
                    if (c.gone)
                        peer.stopListening();
                    peer.closeConnections();
                });
                return {};
            }
            // Thumbnail requests get the case's reply: a failure line, or nothing at all.
            return line.startsWith(QLatin1String("THUMBNAIL RETRIEVE ")) ? c.thumbnail : amcpOk(line);
        });
        QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().mediaListError(server.id).has_value(); }, 30000));
        // The failed refresh keeps the five names in view.
        EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("5 items"));

        // Each cell asked again; once every request has ended, none is left spinning.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return hub().thumbnailsInFlight().isEmpty() && states(sheet) == noneFetched; }, 60000))
            << "in flight: " << hub().thumbnailsInFlight().size();

        // The server is back and the link makes itself again: the next refresh brings the pictures again.
        ASSERT_TRUE(peer.listen());
        peer.setResponder([this](const QString &line) { return playoutServerReply(line, clips); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectionStates().value(server.id); }, 30000));
        QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
        // A refresh that gets the list clears the error, and the next loop pass waits for the
        // pictures.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hub().mediaListError(server.id).has_value(); }, 30000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return states(sheet) == allShown; }, 30000));
    sheet->reject();
}
