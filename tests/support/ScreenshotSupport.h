// What the screenshot tests share: every text fits its label, and the picture is written as a PNG file when
// LUMASTAGE_SCREENSHOT_DIR names a folder, for a person to look at.
#pragma once

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Labels for which skip answers true (texts cut on purpose, such as the user's titles) are left out.
inline void expectTextsFit(QWidget *root, const std::function<bool(const QLabel *)> &skip = {})
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || (skip && skip(label)))
            continue;
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->objectName().toStdString() << ": " << label->text().toStdString();
            continue;
        }
        const QFontMetrics metrics(label->font());
        const QRect inside = label->contentsRect();
        EXPECT_GE(inside.width(), metrics.horizontalAdvance(label->text()))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
        EXPECT_GE(inside.height(), metrics.height())
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->isVisible() && !button->text().isEmpty())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}
