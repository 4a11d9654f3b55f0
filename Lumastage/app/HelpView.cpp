/*
 * Builds the help page as one long column of sections inside a scroll area that scrolls only
 * vertically. The small builders in the anonymous namespace each create a label, row or layout and
 * attach it at once to the layout they are given, so the constructor only has to call them in
 * reading order. One-pixel dividers separate the sections. The shortcut rows are measured while
 * they are built and widened afterwards, so every key column ends up with the same width. The
 * widgets become children of the page widget, which the scroll area takes over at the end.
 */
#include "HelpView.h"

#include "ShellStyle.h"
#include "views/style/SymbolLabel.h"
#include "views/style/AppFont.h"
#include "views/style/PlainLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Text sizes of the page, in the pixels of the window's coordinate system.
constexpr double titleSize = 28;
constexpr double headlineSize = 17;
constexpr double subheadlineSize = 15;
constexpr double captionSize = 12;

// White at alpha 153 of 255, which is 60 % opacity; used for the captions and the subtitle under
// the title.
const QColor secondaryText = QColor(235, 235, 245, 153);

// Word wrap lets long descriptions run onto more lines instead of widening the row, because the
// page has no horizontal scroll bar to reach text beyond the window's width.
QLabel *captionText(const QString &text, const QColor &colour = secondaryText)
{
    QLabel *label = plainLabel(text, appFont(captionSize), colour);
    label->setWordWrap(true);
    return label;
}

// Key names, routes, step numbers, template names and group headings all use this caption-sized
// monospaced font; only the weight changes between them.
QFont monoCaption(QFont::Weight weight = QFont::Normal)
{
    return appFont(captionSize, weight, FontDesign::monospaced);
}

// A label with a tinted, rounded background drawn by a style sheet on the label itself.
QLabel *badge(const QString &text, const QFont &font, const QColor &textColour, const QString &box)
{
    QLabel *label = plainLabel(text, font, textColour);
    // The text colour goes into the same QLabel rule as the box rules, so one style sheet sets
    // both the text and the background, border and padding passed in box.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; %2 }").arg(ShellStyle::css(textColour), box));
    return label;
}

// Wraps the widget in a holder whose only margin is space pixels on top. This adds a gap above one
// item without changing the spacing of the layout it goes into.
QWidget *withSpaceAbove(QWidget *widget, int space)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, space, 0, 0);
    column->setSpacing(0);
    column->addWidget(widget);
    return holder;
}

// A frame one pixel high, filled with white at 0.15 opacity; its width follows the column it is
// added to.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(ShellStyle::css(Qt::white, 0.15)));
    return line;
}

// Appends a vertical stack to the page that starts with a heading line (symbol, bold rounded
// title, then a stretch that keeps both to the left). It returns the stack, so the caller fills
// the section with items 10 pixels apart.
QVBoxLayout *section(QVBoxLayout *page, const QString &title, const QString &symbol)
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(10);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new SymbolLabel(symbol, headlineSize, Qt::white));
    heading->addWidget(plainLabel(title, appFont(headlineSize, QFont::Bold, FontDesign::rounded), Qt::white));
    heading->addStretch();
    stack->addLayout(heading);
    page->addLayout(stack);
    return stack;
}

// The new line is appended to parent before it is returned, so rows appear in the order they are
// created.
QHBoxLayout *row(QBoxLayout *parent, int spacing)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(spacing);
    parent->addLayout(line);
    return line;
}

// Returns the key column so the constructor can later give all key columns one shared minimum
// width. The description has stretch factor 1 and takes the rest of the row.
QWidget *shortcutRow(QBoxLayout *parent, const QString &keys, const QString &description)
{
    QHBoxLayout *line = row(parent, 12);
    // Every key badge ends on the same right edge.
    auto *keyColumn = new QWidget;
    auto *keyLine = new QHBoxLayout(keyColumn);
    keyLine->setContentsMargins(0, 0, 0, 0);
    // The leading stretch right-aligns the badge inside its column. The badges only line up once
    // the constructor has widened every column to the same width.
    keyLine->addStretch();
    keyLine->addWidget(badge(keys, monoCaption(QFont::Bold), Qt::white,
                             QStringLiteral("background: %1; border: 1px solid %2; border-radius: 4px;"
                                            " padding: 3px 8px;")
                                 .arg(ShellStyle::css(Qt::white, 0.1), ShellStyle::css(Qt::white, 0.2))));
    line->addWidget(keyColumn);
    line->addWidget(captionText(description), 1);
    return keyColumn;
}

void groupHeading(QBoxLayout *parent, const QString &name)
{
    // The 6-pixel top gap sets each group name apart from the last route of the group above it.
    parent->addWidget(
        withSpaceAbove(plainLabel(name, monoCaption(QFont::Bold), namedColor(NamedColor::orange)), 6));
}

void endpointRow(QBoxLayout *parent, const QString &path, const QString &description)
{
    // Every route shown is a GET, so the method badge is always the same. The fixed 40-pixel
    // column centres it and starts every path at the same x position.
    QHBoxLayout *line = row(parent, 8);
    const QColor green = namedColor(NamedColor::green);
    QLabel *method = badge(QStringLiteral("GET"), appFont(10, QFont::Bold, FontDesign::monospaced), green,
                           QStringLiteral("background: %1; border-radius: 3px; padding: 2px 6px;")
                               .arg(ShellStyle::css(green, 0.1)));
    auto *methodColumn = new QWidget;
    methodColumn->setFixedWidth(40);
    auto *methodLine = new QHBoxLayout(methodColumn);
    methodLine->setContentsMargins(0, 0, 0, 0);
    methodLine->addWidget(method, 0, Qt::AlignCenter);
    line->addWidget(methodColumn);
    QLabel *pathLabel = plainLabel(path, monoCaption(), namedColor(NamedColor::blue));
    // With at least 200 pixels for the path, the descriptions of short routes start at the same x
    // position as those of most longer ones.
    pathLabel->setMinimumWidth(200);
    line->addWidget(pathLabel);
    line->addWidget(captionText(description), 1);
}

void stepRow(QBoxLayout *parent, int number, const QString &text)
{
    QHBoxLayout *line = row(parent, 10);
    // Rows align to the top so that the number disc stays beside the first line when the step text
    // wraps onto several lines.
    line->setAlignment(Qt::AlignTop);
    QLabel *disc = plainLabel(QString::number(number), monoCaption(QFont::Bold), Qt::white);
    disc->setAlignment(Qt::AlignCenter);
    // A 20 by 20 label with a 10-pixel corner radius, as set in the style sheet below, is drawn as
    // a circle.
    disc->setFixedSize(20, 20);
    disc->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 10px; }")
                            .arg(ShellStyle::css(namedColor(NamedColor::blue), 0.3)));
    line->addWidget(disc, 0, Qt::AlignTop);
    line->addWidget(captionText(text), 1, Qt::AlignTop);
}

void templateRow(QBoxLayout *parent, const QString &name, const QString &description)
{
    QHBoxLayout *line = row(parent, 8);
    QLabel *nameLabel = plainLabel(name, monoCaption(QFont::Bold), namedColor(NamedColor::cyan));
    // A fixed 120 pixels for the name lines up the descriptions of all template rows.
    nameLabel->setFixedWidth(120);
    line->addWidget(nameLabel);
    line->addWidget(captionText(description), 1);
}

// A nested stack with 6-pixel spacing, for lists that should sit closer together than the
// section's own 10-pixel spacing.
QVBoxLayout *nestedStack(QVBoxLayout *sectionStack)
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(6);
    sectionStack->addLayout(stack);
    return stack;
}

} // namespace

HelpView::HelpView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("helpView"));
    setMinimumSize(500, 500);
    // A resizable widget makes the page follow the viewport's width, so the wrapped captions
    // rewrap when the window is resized.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The vertical bar is always shown, so the page width does not jump when the window becomes
    // tall enough to need no scrolling.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *page = new QWidget;
    // Without autofill the page would not paint its palette's Window colour, and
    // ShellStyle::background would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, ShellStyle::background);
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    QHBoxLayout *header = row(column, 12);
    header->addWidget(new SymbolLabel(QStringLiteral("tv.and.mediabox"), 32, namedColor(NamedColor::orange)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(QStringLiteral("Lumastage"),
                                 appFont(titleSize, QFont::Bold, FontDesign::rounded), Qt::white));
    titles->addWidget(
        plainLabel(QStringLiteral("Broadcast Cue Management"), appFont(subheadlineSize), secondaryText));
    header->addLayout(titles);
    header->addStretch();
    // Every section, the header included, is followed by a divider, and dividers sit between
    // sections at the column's 24-pixel spacing.
    column->addWidget(divider());

    // The keys are this program's own: Ctrl where the original has Command, and the chords that the Linux
    // desktops keep for themselves moved to Ctrl+Shift.
    QVBoxLayout *shortcuts = section(column, QStringLiteral("Sneltoetsen"), QStringLiteral("keyboard"));
    const std::pair<const char16_t *, const char16_t *> shortcutRows[] = {
        {u"Spatiebalk", u"GO \u2014 Volgende cue starten"},
        {u"Escape", u"Stop huidige cue"},
        {u"Alt+\u2191 / Alt+\u2193", u"Cue omhoog / omlaag verplaatsen"},
        {u"Ctrl+Shift+N", u"Nieuwe cue toevoegen"},
        {u"Ctrl+Shift+E", u"Show exporteren"},
        {u"Ctrl+Shift+I", u"Show importeren"},
        {u"Ctrl+Shift+T", u"Timer venster openen"},
        {u"Ctrl+Shift+D", u"Web Dashboard starten / stoppen"},
        {u"Ctrl+Alt+S", u"Geplande start instellen"},
        {u"Ctrl+Shift+P", u"Callsheet PDF exporteren"},
        {u"Ctrl+Shift+K", u"Controleer alle media op CasparCG"},
        {u"Ctrl+,", u"Server instellingen"},
        {u"Klik op cue", u"Cue bewerken in apart venster"},
        {u"Rechtermuisklik", u"Nieuwe cue / bewerk / verwijder / verplaats"},
    };
    QList<QWidget *> keyColumns;
    // Starting at 120 means no key column is narrower than that, even when every badge is shorter.
    // For example, widest hints of 90 and 150 give 150 to all columns, and hints all below 120
    // give 120.
    int keyWidth = 120;
    for (const auto &[keys, description] : shortcutRows) {
        keyColumns.append(shortcutRow(shortcuts, QString::fromUtf16(keys), QString::fromUtf16(description)));
        // Each row is measured as soon as it is built. The widths are applied only after the loop,
        // because the widest key is known only then.
        keyWidth = std::max(keyWidth, keyColumns.last()->sizeHint().width());
    }
    // Every key ends on the same right edge, the longest one included.
    for (QWidget *keyColumn : keyColumns)
        keyColumn->setMinimumWidth(keyWidth);
    column->addWidget(divider());

    QVBoxLayout *api =
        section(column, QStringLiteral("HTTP API (Companion / Stream Deck)"), QStringLiteral("network"));
    QLabel *apiIntro = captionText(QStringLiteral("Start het Web Dashboard via het menu (Ctrl+Shift+D). De "
                                                  "API is dan beschikbaar op het getoonde adres."));
    // The 4-pixel bottom margin adds to the stack's spacing, so the intro stands a little further
    // from the first group heading.
    apiIntro->setContentsMargins(0, 0, 0, 4);
    api->addWidget(apiIntro);
    struct Endpoint {
        // A null group continues the group of the route above it, so a heading is drawn only where
        // a new group begins.
        const char16_t *group; // set on the first route of a group
        const char16_t *path;
        const char16_t *description;
    };
    const Endpoint endpoints[] = {
        {u"Cue Control", u"/api/go", u"Trigger volgende cue (GO)"},
        {nullptr, u"/api/stop", u"Stop huidige cue"},
        {nullptr, u"/api/reset", u"Reset playback"},
        {nullptr, u"/api/cue/{index}", u"Start specifieke cue op index"},
        {u"Media Items", u"/api/cue/{cue}/play/{item}", u"Play media item"},
        {nullptr, u"/api/cue/{cue}/stop/{item}", u"Stop media item"},
        {u"Status & Info", u"/api/status", u"Huidige status (JSON)"},
        {nullptr, u"/api/help", u"API overzicht met huidige cues"},
    };
    for (const Endpoint &endpoint : endpoints) {
        // For the table below this gives three headings, each above the first of its two or four
        // routes.
        if (endpoint.group)
            groupHeading(api, QString::fromUtf16(endpoint.group));
        endpointRow(api, QString::fromUtf16(endpoint.path), QString::fromUtf16(endpoint.description));
    }
    column->addWidget(divider());

    QVBoxLayout *companion = section(column, QStringLiteral("Bitfocus Companion Setup"),
                                     QStringLiteral("rectangle.connected.to.line.below"));
    const char16_t *companionSteps[] = {
        u"Voeg een Generic HTTP module toe in Companion",
        u"Stel het base URL in op het adres uit de statusbalk (bijv. http://192.168.1.10:8080)",
        u"Maak buttons aan met HTTP GET actions",
        u"Voorbeeld: GO button \u2192 GET /api/go",
        u"Voorbeeld: Lower Third \u2192 GET /api/cue/1/play/0",
    };
    // The counter starts at zero and is incremented before use, so the first step shows 1.
    int number = 0;
    for (const char16_t *step : companionSteps)
        stepRow(companion, ++number, QString::fromUtf16(step));
    // The control routes are refused without the remote PIN.
    companion->addWidget(captionText(QStringLiteral(
        "Stuur de remote PIN mee met elke control-aanvraag: als header X-Remote-PIN of als ?pin= achter het "
        "endpoint (bijv. GET /api/go?pin=1234).")));
    // The tip sits 4 pixels lower and in orange at 0.8 opacity, setting it apart from the PIN note
    // above it.
    companion->addWidget(withSpaceAbove(
        captionText(
            QStringLiteral("Tip: ga naar /api/help in je browser voor een compleet overzicht met je huidige "
                           "cues en media items."),
            namedColor(NamedColor::orange, 0.8)),
        4));
    column->addWidget(divider());

    // The prompter and template sections put their lines into a nested stack, so those lines get
    // 6-pixel spacing instead of the section's 10.
    QVBoxLayout *prompter = nestedStack(
        section(column, QStringLiteral("Autoscript Prompter (MOS)"), QStringLiteral("text.alignleft")));
    prompter->addWidget(
        captionText(QStringLiteral("Koppel een Autoscript WinPlus-IP teleprompter via het MOS protocol:")));
    const char16_t *prompterSteps[] = {
        u"Voeg een Autoscript (MOS) device toe in Server Settings (Ctrl+,)",
        u"Vul het IP-adres en poort in van de WinPlus-IP software (standaard poort 10540)",
        u"Typ het prompter-script bij elke cue in het \"Prompter Script\" veld",
        u"Bij het starten van een cue wordt het script automatisch naar de teleprompter gestuurd",
    };
    // Reset for the second numbered list, so its steps count from 1 again.
    number = 0;
    for (const char16_t *step : prompterSteps)
        stepRow(prompter, ++number, QString::fromUtf16(step));
    column->addWidget(divider());

    QVBoxLayout *templates = nestedStack(section(column, QStringLiteral("CasparCG Templates"),
                                                 QStringLiteral("chevron.left.forwardslash.chevron.right")));
    templates->addWidget(
        captionText(QStringLiteral("Template namen bepalen welke velden je kunt invullen:")));
    templateRow(templates, QStringLiteral("LT_ENKEL"), QStringLiteral("Lower Third met alleen naam"));
    templateRow(templates, QStringLiteral("LT_DUBBEL"), QStringLiteral("Lower Third met naam + ondertitel"));
    templates->addWidget(
        withSpaceAbove(captionText(QStringLiteral(
                           "Andere templates tonen geen extra velden tenzij specifiek geconfigureerd.")),
                       2));
    // The last stretch keeps the sections at the top when the window is taller than the content.
    column->addStretch();

    // The page is set only once it is complete; from here the scroll area holds it.
    setWidget(page);
}
