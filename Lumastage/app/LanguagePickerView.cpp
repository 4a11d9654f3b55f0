/*
 * Builds the first-run language screen: two tiles and a continue button over the shell background.
 * Clicking a tile calls select, which records the choice, restyles both tiles so only the chosen
 * one is highlighted and sets the button's text in that language. The continue button calls
 * confirm, which stores the choice in AppLanguage, sets hasChosenLanguage in the settings and
 * emits done. Each time the view is shown, the highlight is reset to the current language.
 */
#include "LanguagePickerView.h"

#include "ShellStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// The button has no text of its own. Its layout holds the flag and name labels, and the object
// name is set to the visible name.
QPushButton *makeTile(const QString &flag, const QString &name)
{
    auto *tile = new QPushButton;
    tile->setObjectName(name);
    tile->setFixedSize(150, 110);
    tile->setCursor(Qt::PointingHandCursor);
    auto *stack = new QVBoxLayout(tile);
    stack->setSpacing(10);
    stack->addStretch();
    // The flag needs a colour-emoji font; the name stays readable without one.
    for (const auto &[text, style] :
         {std::pair{flag, QStringLiteral("font-size: 30pt;")},
          std::pair{name, QStringLiteral("color: white; font-weight: 600; font-size: 12pt;")}}) {
        auto *label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        // The labels let mouse events through, so a click anywhere on the tile reaches the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The transparent background and missing border leave only the tile's own box visible
        // behind the text.
        label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
        stack->addWidget(label);
    }
    stack->addStretch();
    return tile;
}
} // namespace

LanguagePickerView::LanguagePickerView(AppLanguage &appLanguage, QWidget *parent)
    : QWidget(parent), m_appLanguage(appLanguage)
{
    setMinimumSize(480, 380);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ShellStyle::background);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(36);
    column->addStretch();
    column->addWidget(ShellStyle::symbolLabel(QStringLiteral("tv.and.mediabox"), 40, ShellStyle::orange));

    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Lumastage"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 26pt; font-weight: bold;"));
    auto *subtitle = new QLabel(QStringLiteral("Kies je taal  \u00B7  Choose your language"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(ShellStyle::css(Qt::white, 0.45)));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    column->addLayout(titles);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(16);
    tiles->addStretch();
    m_dutchTile = makeTile(QStringLiteral("\U0001F1F3\U0001F1F1"), QStringLiteral("Nederlands"));
    m_englishTile = makeTile(QStringLiteral("\U0001F1EC\U0001F1E7"), QStringLiteral("English"));
    tiles->addWidget(m_dutchTile);
    tiles->addWidget(m_englishTile);
    tiles->addStretch();
    column->addLayout(tiles);

    m_continueButton = new QPushButton;
    m_continueButton->setCursor(Qt::PointingHandCursor);
    m_continueButton->setStyleSheet(
        QStringLiteral("QPushButton { color: black; font-weight: 600; background: %1; border: none;"
                       " border-radius: 10px; padding: 12px 40px; }")
            .arg(ShellStyle::css(ShellStyle::orange)));
    column->addWidget(m_continueButton, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(m_dutchTile, &QPushButton::clicked, this, [this] { select(AppLang::nl); });
    connect(m_englishTile, &QPushButton::clicked, this, [this] { select(AppLang::en); });
    connect(m_continueButton, &QPushButton::clicked, this, &LanguagePickerView::confirm);
    // Dutch is highlighted at construction; showEvent then moves the highlight to the stored
    // language.
    select(AppLang::nl);
}

QPushButton *LanguagePickerView::tile(AppLang language) const
{
    return language == AppLang::en ? m_englishTile : m_dutchTile;
}

void LanguagePickerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reselecting on every show drops a tile choice from an earlier showing that was never
    // confirmed.
    select(m_appLanguage.current());
}

void LanguagePickerView::select(AppLang language)
{
    m_selected = language;
    // Both tiles are restyled each time, so picking one removes the highlight from the other. The
    // chosen tile gets an orange tint at 0.18 with a 2-pixel orange border, the other white at
    // 0.04 with a 1-pixel white border at 0.08.
    for (AppLang each : {AppLang::nl, AppLang::en}) {
        const bool isSelected = each == language;
        tile(each)->setStyleSheet(
            QStringLiteral("QPushButton { background: %1;"
                           " border: %2px solid %3; border-radius: 14px; }")
                .arg(isSelected ? ShellStyle::css(ShellStyle::orange, 0.18)
                                : ShellStyle::css(Qt::white, 0.04))
                .arg(isSelected ? 2 : 1)
                .arg(isSelected ? ShellStyle::css(ShellStyle::orange) : ShellStyle::css(Qt::white, 0.08)));
    }
    // The button's text already follows the selection before anything has been confirmed.
    m_continueButton->setText(language == AppLang::en ? QStringLiteral("Continue")
                                                      : QStringLiteral("Doorgaan"));
}

void LanguagePickerView::confirm()
{
    m_appLanguage.setCurrent(m_selected);
    // A default-constructed QSettings uses the application's default settings location, not an
    // object passed in.
    QSettings().setValue(QStringLiteral("hasChosenLanguage"), true);
    // Emitted last, so receivers find the language and the flag already stored.
    emit done();
}
