// The symbol table of the visual kit: every symbol the timer window draws is bundled, and draws in its
// colour.
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(SymbolIconsTest, EverySymbolOfTheTableIsABundledIcon)
{
    const QStringList used{QStringLiteral("timer"), QStringLiteral("clock.fill"),
                           QStringLiteral("checkmark.circle.fill")};
    for (const QString &name : used)
        EXPECT_TRUE(SymbolIcons::symbolNames().contains(name)) << name.toStdString();
    for (const QString &name : SymbolIcons::symbolNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(SymbolIcons::resourcePath(name)));
        const QImage image = SymbolIcons::image(name, QSize(48, 48), namedColor(NamedColor::green));
        ASSERT_FALSE(image.isNull());
        // Drawn in the one colour asked for, nothing else.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 250)
                    continue;
                ++inked;
                EXPECT_EQ(pixel.rgb(), namedColor(NamedColor::green).rgb());
            }
        }
        EXPECT_GT(inked, 48);
    }
    EXPECT_TRUE(SymbolIcons::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(SymbolIcons::image(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::white).isNull());
}

// A filled symbol is a solid shape with its inner strokes cut out: the check shows the background through.
TEST(SymbolIconsTest, FilledSymbolsCutTheirMarkOutOfTheShape)
{
    const QImage check =
        SymbolIcons::image(QStringLiteral("checkmark.circle.fill"), QSize(240, 240), Qt::white);
    // On the disc beside the check, and on the check's stroke (from 8,12 to 10.5,14.5 in a 24 grid).
    EXPECT_EQ(check.pixelColor(120, 60).alpha(), 255);
    EXPECT_EQ(check.pixelColor(92, 132).alpha(), 0);
    // Outside the disc.
    EXPECT_EQ(check.pixelColor(2, 2).alpha(), 0);

    const QImage outline = SymbolIcons::image(QStringLiteral("checkmark.circle"), QSize(240, 240), Qt::white);
    EXPECT_EQ(outline.pixelColor(120, 60).alpha(), 0);
}
