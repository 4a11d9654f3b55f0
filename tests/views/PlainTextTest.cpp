// Text from outside shown as it is: the tooltip and the alert read the markup of a name literally, and an
// alert's links never open.
#include "views/style/PlainText.h"
#include "support/RenderedText.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Every markup sample, plus texts containing & and <, must come back from the tooltip actually
// shown exactly as it was given.
TEST(PlainTextTest, TooltipsShowTheTextLiterally)
{
    const MarkupTexts markup;
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("GO"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QString &text :
         markup.all() + QStringList{QStringLiteral("Tom & Jerry"), QStringLiteral("a < b")}) {
        SCOPED_TRACE(text.toStdString());
        button->setToolTip(plainToolTip(text));
        QLabel *tip = shownToolTip(button);
        ASSERT_NE(tip, nullptr);
        // The check is made on what the shown tooltip label renders, not on the string
        // plainToolTip returns.
        EXPECT_EQ(renderedText(tip), text);
    }
    EXPECT_TRUE(plainToolTip(QString()).isEmpty()) << "no text, no tooltip";
}

// For each markup sample, both the message and the informative text must render literally, and
// neither label may open links or follow them by mouse.
TEST(PlainTextTest, AlertsShowBothTextsLiterallyWithoutLiveLinks)
{
    const MarkupTexts markup;
    QMessageBox box;
    for (const QString &text : markup.all()) {
        SCOPED_TRACE(text.toStdString());
        setAlertText(&box, QStringLiteral("Openen mislukt: ") + text, text);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const auto [message, informative] = messageBoxLabels(&box);
        ASSERT_NE(message, nullptr);
        ASSERT_NE(informative, nullptr);
        EXPECT_EQ(renderedText(message), QStringLiteral("Openen mislukt: ") + text);
        EXPECT_EQ(renderedText(informative), text);
        for (const QLabel *label : {message, informative}) {
            EXPECT_FALSE(label->openExternalLinks());
            EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        }
        // The box is hidden between cases so that each case shows it again and waits for it to be
        // exposed.
        box.hide();
    }
    // A call with one text must leave the informative text empty, even after an earlier call had
    // set one.
    setAlertText(&box, QStringLiteral("Klaar"));
    EXPECT_TRUE(box.informativeText().isEmpty()) << "an alert without detail shows none";
}
