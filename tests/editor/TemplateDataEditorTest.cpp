// A template item's data: the field set its name calls for, the value binding, the countdown lines, the free
// fields, the server's template list and the AMCP preview.
#include "views/editor/TemplateDataEditor.h"
#include "GraphicsSectionsKit.h"
#include "views/editor/ListRefreshButton.h"
#include "views/editor/TemplateFields.h"

#include <QCheckBox>

namespace {

// Drives a template item's data editor through an open cue form and checks both the widgets and
// what reaches the saved cue. The fixture opens a talk cue holding the given items. Each test then
// reaches an item's row, its data editor and the line edit for one key, which is named "value:"
// plus that key. After each action the test reads the item back from the show by its id. Tests
// that need the server set the loopback peer's responder before asking for a TLS or CLS list, so
// that reply decides what the pickers offer.
class TemplateDataEditorTest : public EditorFixture {
protected:
    // A Spreektijd cue holding the items, open in the form.
    void openItems(const QList<MediaItem> &items)
    {
        Cue cue = makeCue(QStringLiteral("Interview"), CueType::talk);
        cue.mediaItems = items;
        // The cue's id is kept so stored() can read the saved item from the show rather than from
        // the form's widgets.
        cueID = cue.id;
        openForm(cue);
    }

    MediaItem templateItem(const QString &templateName, const QMap<QString, QString> &data = {})
    {
        MediaItem made = makeItem(QStringLiteral("GFX"), templateName, 0, true);
        // Binding the item to the fixture's server lets the template and media lists reach its
        // pickers; the TLS test clears this on one item to show its reload button turns off.
        made.targetDeviceID = server.id;
        made.templateData = data;
        return made;
    }

    MediaItemRow *row(const MediaItem &item) const
    {
        return form->section<MediaItemsSection>()->row(item.id);
    }
    TemplateDataEditor *editor(const MediaItem &item) const { return row(item)->dataEditor(); }
    QLineEdit *field(const MediaItem &item, const QString &key) const
    {
        // A key the current field set lacks yields null, which the tests use to assert that a
        // field is absent.
        return editor(item)->fieldSet()->findChild<QLineEdit *>(QStringLiteral("value:") + key);
    }
    MediaItem stored(const MediaItem &item) const
    {
        // Looks the item up by id in the show's cue, so checks see what was saved; if the item is
        // missing the test fails and gets a default item back.
        for (const MediaItem &each : showCue(cueID).mediaItems) {
            if (each.id == item.id)
                return each;
        }
        ADD_FAILURE() << "item gone";
        return {};
    }

    QUuid cueID;
};

TEST_F(TemplateDataEditorTest, TheKindIsTheFirstWordFoundInTheLowerCasedName)
{
    const struct {
        const char *name;
        TemplateKind kind;
    } table[] = {
        {"LT_ENKEL", TemplateKind::singleLowerThird},
        {"LT_DUBBEL", TemplateKind::doubleLowerThird},
        {"COUNTDOWN_TIMER", TemplateKind::countdown},
        {"LOWER_THIRD", TemplateKind::custom},
        {"", TemplateKind::custom},
        {"Lower Single", TemplateKind::singleLowerThird},
        {"DoUbLe", TemplateKind::doubleLowerThird},
        {"single_double", TemplateKind::doubleLowerThird},
        {"enkel_timer", TemplateKind::singleLowerThird},
        {"news/Timer", TemplateKind::countdown},
        {"\u00c9NKEL", TemplateKind::custom},
    };
    for (const auto &row : table)
        EXPECT_EQ(TemplateDataEditor::templateKind(QString::fromUtf8(row.name)), row.kind) << row.name;
}

// The field-set widget must be the same object after edits that keep the kind, so focus stays in
// the line being typed in. A rename that changes the kind must replace it and carry values over
// for keys both sets share.
TEST_F(TemplateDataEditorTest, TheFieldSetIsRebuiltOnlyWhenTheKindChanges)
{
    const MediaItem item = templateItem(QStringLiteral("LT_ENKEL"));
    openItems({item});
    showActive(form.get());
    QWidget *single = editor(item)->fieldSet();
    EXPECT_EQ(editor(item)->kind(), TemplateKind::singleLowerThird);
    ASSERT_TRUE(field(item, QStringLiteral("text")));
    EXPECT_FALSE(field(item, QStringLiteral("subtitle")));
    // Untouched fields show their prompts and write nothing.
    EXPECT_EQ(field(item, QStringLiteral("folder"))->placeholderText(), QStringLiteral("TOV"));
    // The folder prompt is only a placeholder, so opening the form saves no keys.
    EXPECT_TRUE(stored(item).templateData.isEmpty());

    QLineEdit *text = field(item, QStringLiteral("text"));
    typeInto(text, QStringLiteral("Jan"));
    EXPECT_EQ(stored(item).templateData.value(QStringLiteral("text")), QStringLiteral("Jan"));
    // The same pointer shows that typing did not rebuild the set, which is also why the text field
    // keeps focus.
    EXPECT_EQ(editor(item)->fieldSet(), single);
    EXPECT_TRUE(text->hasFocus());

    // A name that keeps the kind keeps the fields; one that changes it builds the new set while typing.
    QLineEdit *name = row(item)->nameLine()->nameField();
    // "LT_ENKEL_2" still contains "enkel" once lower-cased, so the kind and the widget stay.
    appendInto(name, QStringLiteral("_2"));
    EXPECT_EQ(stored(item).mediaName, QStringLiteral("LT_ENKEL_2"));
    EXPECT_EQ(editor(item)->fieldSet(), single);
    // The rebuild happens while the name is being typed, yet focus stays in the name field and is
    // not lost to the new set.
    typeInto(name, QStringLiteral("LT_DUBBEL"));
    EXPECT_NE(editor(item)->fieldSet(), single);
    EXPECT_EQ(editor(item)->kind(), TemplateKind::doubleLowerThird);
    EXPECT_TRUE(name->hasFocus());
    ASSERT_TRUE(field(item, QStringLiteral("subtitle")));
    // "text" exists in both sets, so its value moves into the new widget. The stored data gains no
    // empty "subtitle" key.
    EXPECT_EQ(field(item, QStringLiteral("text"))->text(), QStringLiteral("Jan"));
    EXPECT_EQ(stored(item).templateData,
              (QMap<QString, QString>{{QStringLiteral("text"), QStringLiteral("Jan")}}));
}

// Values are stored exactly as typed: they are not trimmed and not compared with the prompt. Only
// the empty text removes the key.
TEST_F(TemplateDataEditorTest, AFieldStoresAnyTextAndRemovesItsKeyWhenEmptied)
{
    const MediaItem item = templateItem(QStringLiteral("LT_DUBBEL"));
    openItems({item});
    const struct {
        const char *name;
        QString typed;
        std::optional<QString> stored;
    } table[] = {
        {"text", QStringLiteral("Anna"), QStringLiteral("Anna")},
        {"a space counts", QStringLiteral(" "), QStringLiteral(" ")},
        {"the prompt's own text", QStringLiteral("Functie / afdeling"), QStringLiteral("Functie / afdeling")},
        {"emptied", QString(), std::nullopt},
    };
    // The rows act on one field in order, so the last row empties a key that the earlier rows set.
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        typeInto(field(item, QStringLiteral("subtitle")), row.typed);
        const QMap<QString, QString> data = stored(item).templateData;
        EXPECT_EQ(data.contains(QStringLiteral("subtitle")), row.stored.has_value());
        if (row.stored)
            EXPECT_EQ(data.value(QStringLiteral("subtitle")), *row.stored);
    }
}

TEST_F(TemplateDataEditorTest, ALongValueIsTakenAndShownWhole)
{
    // Beyond a line edit's default bound of 32,767 characters.
    QString script;
    // The sentence is repeated until the text passes 40,000 characters, so any line edit left at
    // its default bound would cut it short.
    while (script.size() < 40'000)
        script += QStringLiteral("Een lange tekst voor de lower third, ");
    // "GFX_A" is custom, so "k" shows as a free field, while "LT_ENKEL" shows "text" as a fixed
    // field; both kinds of editor are checked.
    const MediaItem item = templateItem(QStringLiteral("GFX_A"), {{QStringLiteral("k"), script}});
    const MediaItem lowerThird = templateItem(QStringLiteral("LT_ENKEL"));
    openItems({item, lowerThird});
    showActive(form.get());
    // Stored whole (a show file), shown whole.
    EXPECT_EQ(editor(item)->customFields()->valueField(QStringLiteral("k"))->text(), script);

    const QString pasted = script + QStringLiteral("einde");
    // Pasting past the bound checks both the saved value and the visible text, so the fixed and
    // the free fields must both accept the whole value.
    pasteOver(field(lowerThird, QStringLiteral("text")), pasted);
    EXPECT_EQ(stored(lowerThird).templateData.value(QStringLiteral("text")), pasted);
    EXPECT_EQ(field(lowerThird, QStringLiteral("text"))->text(), pasted);
    pasteOver(editor(item)->customFields()->valueField(QStringLiteral("k")), pasted);
    EXPECT_EQ(stored(item).templateData.value(QStringLiteral("k")), pasted);
}

TEST_F(TemplateDataEditorTest, CountdownLinesPresetsAndAutoStart)
{
    const MediaItem item = templateItem(QStringLiteral("COUNTDOWN_TIMER"),
                                        {{QStringLiteral("accentColor"), QStringLiteral("#E91E63")}});
    openItems({item});
    ASSERT_EQ(editor(item)->kind(), TemplateKind::countdown);
    // The minutes field shows "30" only as a prompt and stays empty, while a value already in the
    // data, such as accentColor, is shown as text.
    EXPECT_EQ(field(item, QStringLiteral("minutes"))->placeholderText(), QStringLiteral("30"));
    EXPECT_EQ(field(item, QStringLiteral("seconds"))->placeholderText(), QStringLiteral("00"));
    EXPECT_TRUE(field(item, QStringLiteral("minutes"))->text().isEmpty());
    EXPECT_EQ(field(item, QStringLiteral("accentColor"))->text(), QStringLiteral("#E91E63"));

    // Presets are found by their label among all push buttons in the countdown set.
    const QList<QPushButton *> presets = editor(item)->fieldSet()->findChildren<QPushButton *>();
    const struct {
        const char *text;
        const char *minutes;
    } table[] = {{"1 uur", "60"}, {"5 min", "5"}, {"45 min", "45"}};
    for (const auto &row : table) {
        const auto button = std::find_if(presets.begin(), presets.end(), [&](QPushButton *each) {
            return each->text() == QString::fromUtf8(row.text);
        });
        ASSERT_NE(button, presets.end()) << row.text;
        (*button)->click();
        // Each preset saves the minutes together with a seconds of "0", not the "00" prompt, and
        // updates the visible minutes field.
        EXPECT_EQ(stored(item).templateData.value(QStringLiteral("minutes")), QString::fromUtf8(row.minutes));
        EXPECT_EQ(stored(item).templateData.value(QStringLiteral("seconds")), QStringLiteral("0"));
        EXPECT_EQ(field(item, QStringLiteral("minutes"))->text(), QString::fromUtf8(row.minutes));
    }
    // Presets leave other keys, such as the accent colour, as they were.
    EXPECT_EQ(stored(item).templateData.value(QStringLiteral("accentColor")), QStringLiteral("#E91E63"));
    // Emptying the minutes removes the key, the same as for any other field.
    typeInto(field(item, QStringLiteral("minutes")), QString());
    EXPECT_FALSE(stored(item).templateData.contains(QStringLiteral("minutes")));

    // Auto start reads exactly "true"; a click writes "true" or "false".
    const struct {
        std::optional<QString> value;
        bool on;
    } autoTable[] = {{QStringLiteral("true"), true},
                     {QStringLiteral("TRUE"), false},
                     {QStringLiteral("yes"), false},
                     {std::nullopt, false},
                     {QStringLiteral("false"), false}};
    // Auto start is a check box rather than a line edit, so it is found by its own object name.
    QCheckBox *box = editor(item)->fieldSet()->findChild<QCheckBox *>(QStringLiteral("autoStart"));
    ASSERT_TRUE(box);
    for (const auto &row : autoTable) {
        // Changing the data through the cue model, not the box, shows that the box follows outside
        // updates; each row replaces the value set by the row before.
        form->cue().update([&](Cue &cue) {
            if (row.value)
                cue.mediaItems[0].templateData.insert(QStringLiteral("autoStart"), *row.value);
            else
                cue.mediaItems[0].templateData.remove(QStringLiteral("autoStart"));
        });
        EXPECT_EQ(box->isChecked(), row.on) << (row.value ? row.value->toStdString() : "absent");
    }
    // A click always stores a text; unchecking stores "false" instead of removing the key.
    box->click();
    EXPECT_EQ(stored(item).templateData.value(QStringLiteral("autoStart")), QStringLiteral("true"));
    box->click();
    EXPECT_EQ(stored(item).templateData.value(QStringLiteral("autoStart")), QStringLiteral("false"));
}

TEST_F(TemplateDataEditorTest, TheBackgroundPickerOffersTheDevicesMediaAndItsPlaceholderRemovesTheKey)
{
    // A list reply on a loaded machine can take longer than a scaled reply limit: real limits.
    TimerScaleGuard unscaled{1.0};
    const MediaItem item = templateItem(QStringLiteral("COUNTDOWN_TIMER"));
    openItems({item});
    // The background picker stays hidden until a media list for the item's device has arrived.
    auto *picker = editor(item)->fieldSet()->findChild<ServerListPicker *>(QStringLiteral("bgVideoPicker"));
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isHidden());
    // The fake CLS reply lists two clips, each a quoted name followed by columns; every other
    // command gets amcpOk's reply.
    peer.setResponder([](const QString &line) -> QList<QByteArray> {
        if (line == QStringLiteral("CLS"))
            return {"200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n"
                    "\"LOOP_BG\"  MOVIE  1000 20261214045821 50 1/25\r\n\r\n"};
        return amcpOk(line);
    });
    // The picker shows itself once the hub has parsed the reply, which the wait below allows five
    // seconds for.
    hub().fetchMediaList(server.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->isHidden(); }, 5000));
    // The placeholder sits at index 0 and the clips follow in reply order, so index 2 is
    // "LOOP_BG".
    choose(picker, 2);
    EXPECT_EQ(stored(item).templateData.value(QStringLiteral("bgVideo")), QStringLiteral("LOOP_BG"));
    EXPECT_EQ(field(item, QStringLiteral("bgVideo"))->text(), QStringLiteral("LOOP_BG"));
    choose(picker, 0);
    EXPECT_FALSE(stored(item).templateData.contains(QStringLiteral("bgVideo")));
    // Typing a known clip name in the field moves the picker to it, so the field and the picker
    // stay in step both ways.
    typeInto(field(item, QStringLiteral("bgVideo")), QStringLiteral("AMB"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("AMB"));
}

TEST_F(TemplateDataEditorTest, FreeFieldsFollowCodePointOrderAfterARenameToGFX)
{
    // These two keys look alike but differ in code points: one is a precomposed Ä, the other is an
    // A followed by a combining diaeresis.
    const QString composed = QStringLiteral("\u00c4pfel");
    const QString decomposed = QStringLiteral("A\u0308rger");
    const MediaItem item =
        templateItem(QStringLiteral("LT_ENKEL"), {{QStringLiteral("text"), QStringLiteral("Jan")},
                                                  {QStringLiteral("folder"), QStringLiteral("TOV")},
                                                  {QStringLiteral("textColor"), QStringLiteral("#003b3c")},
                                                  {QStringLiteral("Zeta"), QStringLiteral("z")},
                                                  {QStringLiteral("10"), QStringLiteral("ten")},
                                                  {QStringLiteral("9"), QStringLiteral("nine")},
                                                  {composed, QStringLiteral("a")},
                                                  {decomposed, QStringLiteral("b")}});
    openItems({item});
    // Renaming to "GFX" makes the kind custom, so every key becomes a free field, including the
    // ones the single set had shown as fixed fields.
    typeInto(row(item)->nameLine()->nameField(), QStringLiteral("GFX"));
    ASSERT_EQ(editor(item)->kind(), TemplateKind::custom);
    // NFC turns "A" + combining diaeresis into U+00C4: both umlaut keys sort after the ASCII letters, the
    // composed one ("Äp") before the decomposed one ("Är").
    EXPECT_EQ(editor(item)->customFields()->shownKeys(),
              (QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("Zeta"),
                           QStringLiteral("folder"), QStringLiteral("text"), QStringLiteral("textColor"),
                           composed, decomposed}));
    // While any key is shown, the hint for an empty list stays hidden.
    EXPECT_TRUE(editor(item)->customFields()->hintLine()->isHidden());
    EXPECT_EQ(editor(item)->customFields()->valueField(QStringLiteral("text"))->text(),
              QStringLiteral("Jan"));
    // Emptying a value removes the key and its line.
    typeInto(editor(item)->customFields()->valueField(QStringLiteral("Zeta")), QString());
    EXPECT_FALSE(stored(item).templateData.contains(QStringLiteral("Zeta")));
    EXPECT_FALSE(editor(item)->customFields()->shownKeys().contains(QStringLiteral("Zeta")));
}

TEST_F(TemplateDataEditorTest, AddingAndRemovingFreeFieldsWithTheSharedAddTexts)
{
    const MediaItem first = templateItem(QStringLiteral("GFX_A"));
    const MediaItem second =
        templateItem(QStringLiteral("GFX_B"), {{QStringLiteral("k"), QStringLiteral("old")}});
    openItems({first, second});
    // The new key and value texts live in the form state and are shared, so typing in one item's
    // line shows in the other's.
    CustomTemplateFields *one = editor(first)->customFields();
    CustomTemplateFields *two = editor(second)->customFields();
    ASSERT_TRUE(one && two);
    // With no data the hint shows, and "Voeg toe" stays off until a key is typed.
    EXPECT_FALSE(one->hintLine()->isHidden());
    EXPECT_FALSE(one->addButton()->isEnabled());

    // Blanks alone keep "Voeg toe" off; a line break is no blank.
    pasteInto(one->newKeyField(), QStringLiteral(" \u00a0\t"));
    EXPECT_FALSE(one->addButton()->isEnabled());
    EXPECT_EQ(two->newKeyField()->text(), QStringLiteral(" \u00a0\t"));
    // Other blanks, such as an em space, are stripped from both ends while the inner space and tab
    // stay.
    EXPECT_EQ(TemplateFields::trimmedBlanks(QStringLiteral("\u2003a b\t")), QStringLiteral("a b"));
    EXPECT_EQ(TemplateFields::trimmedBlanks(QStringLiteral("\na\n")), QStringLiteral("\na\n"));

    // Typed in the first item's line, added under the second: only the second gets it.
    typeInto(one->newKeyField(), QStringLiteral("  titel  "));
    typeInto(one->newValueField(), QStringLiteral(" Welkom "));
    EXPECT_EQ(two->newValueField()->text(), QStringLiteral(" Welkom "));
    // The button is enabled because the trimmed key, "titel", is not blank.
    ASSERT_TRUE(two->addButton()->isEnabled());
    two->addButton()->click();
    // The key is trimmed but the value keeps its spaces, and only the item whose button was
    // clicked gets the field.
    EXPECT_EQ(stored(second).templateData.value(QStringLiteral("titel")), QStringLiteral(" Welkom "));
    EXPECT_TRUE(stored(first).templateData.isEmpty());
    // After an add, the shared key and value texts are cleared for every editor.
    EXPECT_TRUE(one->newKeyField()->text().isEmpty());
    EXPECT_TRUE(form->state().newTemplateFieldValue.isEmpty());

    // An existing key is replaced, not repeated; an empty value is stored as the empty text.
    typeInto(two->newKeyField(), QStringLiteral("k"));
    two->addButton()->click();
    // The "absent" default proves that "k" still exists and now holds the empty text in place of
    // "old".
    EXPECT_EQ(stored(second).templateData.value(QStringLiteral("k"), QStringLiteral("absent")), QString());
    // "k" is listed once, in code-point order before "titel".
    EXPECT_EQ(two->shownKeys(), (QStringList{QStringLiteral("k"), QStringLiteral("titel")}));
    EXPECT_EQ(two->valueField(QStringLiteral("k"))->placeholderText(), QStringLiteral("Waarde..."));

    // Deleting the last field brings the hint back.
    for (const QString &key : two->shownKeys()) {
        // Each free line's remove button is found through the parent widget of its value field.
        QWidget *line = two->valueField(key)->parentWidget();
        line->findChild<QPushButton *>(QStringLiteral("removeField"))->click();
    }
    EXPECT_TRUE(stored(second).templateData.isEmpty());
    EXPECT_FALSE(two->hintLine()->isHidden());
}

TEST_F(TemplateDataEditorTest, TLSFillsTheTemplatePickerAndThePlaceholderKeepsTheName)
{
    // A list reply on a loaded machine can take longer than a scaled reply limit: real limits.
    TimerScaleGuard unscaled{1.0};
    const MediaItem item = templateItem(QStringLiteral("LT_ENKEL"));
    MediaItem withoutDevice = templateItem(QStringLiteral("LT_DUBBEL"));
    // With no device this item has no server to ask, so its reload button is off from the start.
    withoutDevice.targetDeviceID.reset();
    openItems({item, withoutDevice});
    ItemServerNameRow *line = row(item)->nameLine();
    EXPECT_TRUE(line->templatePicker()->isHidden());
    EXPECT_TRUE(line->reloadTemplatesButton()->isEnabled());
    EXPECT_FALSE(row(withoutDevice)->nameLine()->reloadTemplatesButton()->isEnabled());

    // The reply lists three templates, so with the placeholder the picker holds four, and
    // "LT_ENKEL" is selected because it matches the item's name.
    peer.setResponder([](const QString &line) -> QList<QByteArray> {
        if (line == QStringLiteral("TLS"))
            return {"200 TLS OK\r\nLOWER_THIRD\r\nNEWS/STRAP\r\nLT_ENKEL\r\n\r\n"};
        return amcpOk(line);
    });
    line->reloadTemplatesButton()->click();
    // While any list loads, every TLS button waits.
    EXPECT_TRUE(hub().isLoadingTemplates());
    EXPECT_FALSE(line->reloadTemplatesButton()->isEnabled());
    EXPECT_TRUE(line->reloadTemplatesButton()->isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->templatePicker()->isHidden(); }, 5000));
    EXPECT_TRUE(line->reloadTemplatesButton()->isEnabled());
    EXPECT_EQ(line->templatePicker()->count(), 4);
    EXPECT_EQ(line->templatePicker()->currentText(), QStringLiteral("LT_ENKEL"));

    // Choosing the placeholder at index 0 keeps the name; it does not clear it the way the
    // background picker's placeholder removes its key.
    choose(line->templatePicker(), 0);
    EXPECT_EQ(stored(item).mediaName, QStringLiteral("LT_ENKEL"));
    EXPECT_EQ(line->templatePicker()->currentText(), QStringLiteral("LT_ENKEL"));
    // Picking "NEWS/STRAP" renames the item, and because the name sets the kind, the kind turns
    // custom.
    choose(line->templatePicker(), line->templatePicker()->findText(QStringLiteral("NEWS/STRAP")));
    EXPECT_EQ(stored(item).mediaName, QStringLiteral("NEWS/STRAP"));
    EXPECT_EQ(editor(item)->kind(), TemplateKind::custom);
}

TEST_F(TemplateDataEditorTest, ThePreviewShowsTheItemsCommandWithItsDataAsJSON)
{
    const MediaItem empty = templateItem(QString());
    openItems({empty});
    // An item with no name shows no preview line.
    EXPECT_TRUE(editor(empty)->previewLine()->isHidden());
    typeInto(row(empty)->nameLine()->nameField(), QStringLiteral("LOWER_THIRD"));
    EXPECT_FALSE(editor(empty)->previewLine()->isHidden());
    // Here the preview uses channel 1, layer 20 and the empty data written as {}.
    EXPECT_EQ(editor(empty)->previewText(), QStringLiteral("CG 1-20 ADD 1 \"LOWER_THIRD\" 1 \"{}\""));

    form->cue().update([](Cue &cue) {
        cue.mediaItems[0].channel = 2;
        cue.mediaItems[0].layer = 7;
        cue.mediaItems[0].templateData = {{QStringLiteral("text"), QStringLiteral("Jan \"JJ\"")},
                                          {QStringLiteral("folder"), QStringLiteral("TOV")}};
    });
    // The preview shows the JSON with its own escaped inner quotes, and its keys in QMap order, so
    // folder comes before text.
    EXPECT_EQ(editor(empty)->previewText(),
              QStringLiteral(R"(CG 2-7 ADD 1 "LOWER_THIRD" 1 "{"folder": "TOV", "text": "Jan \"JJ\""}")"));
    // The same pairs in the same order as the line that playing sends.
    row(empty)->playButton()->click();
    // The sent line wraps that JSON as one AMCP string, which escapes each quote and backslash a
    // second time.
    EXPECT_EQ(sentLines(),
              QStringList{QStringLiteral(
                  R"(CG 2-7 ADD 1 "LOWER_THIRD" 1 "{\"folder\": \"TOV\", \"text\": \"Jan \\\"JJ\\\"\"}")")});
}

} // namespace
