// The timer window's drawing: where each part stands at the current size, and the faces and parts themselves.
#include "TimerWindowView.h"

#include "engine/CueListViewModel.h"
#include "model/TextRendering.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The column's spacing between its rows; flexible space above and below the face shrinks to nothing.
constexpr double stackSpacing = 8;
// Keeps the widest texts off the window's edges.
constexpr double sideMargin = 16;

// Builds every font of the window from the app's font helper; a letterSpacing of 0 leaves the
// font's own spacing untouched.
QFont makeFont(double size, QFont::Weight weight, FontDesign design, double letterSpacing = 0)
{
    QFont font = appFont(size, weight, design);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

double advance(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A one-line text at its size, shrunk (down to minFactor of it) until it is no wider than maxWidth.
QFont fittedFont(double size, QFont::Weight weight, FontDesign design, const QString &text, double maxWidth,
                 double minFactor, double letterSpacing = 0)
{
    // The font at full size is tried first; when the text already fits, or has no width at all (an
    // empty string), it is returned unchanged.
    QFont font = makeFont(size, weight, design, letterSpacing);
    const double width = advance(font, text);
    if (width <= maxWidth || width <= 0)
        return font;
    // The first guess scales by the ratio of widths, kept at or above minFactor; for example 180
    // px digits 900 wide in 450 give a factor of 0.5, a 90 px font, with the letter spacing scaled
    // alike.
    double factor = std::max(minFactor, maxWidth / width);
    font = makeFont(size * factor, weight, design, letterSpacing * factor);
    // Pixel sizes are whole numbers: step down until the rounding no longer spills over.
    while (advance(font, text) > maxWidth && factor > minFactor) {
        // Each step takes one pixel off the font size (1 / size of the factor), so 90 px becomes
        // 89 px, until the text fits or minFactor is reached; at minFactor the text may stay wider
        // than maxWidth.
        factor = std::max(minFactor, factor - 1.0 / size);
        font = makeFont(size * factor, weight, design, letterSpacing * factor);
    }
    return font;
}

// The text broken into at most maxLines lines of width; the last one is elided when more remains.
QStringList wrapLines(const QFont &font, const QString &wholeText, double width, int maxLines)
{
    // An empty text still yields one (empty) line, so callers that multiply the line count by the
    // line height keep room for one line.
    if (wholeText.isEmpty())
        return {QString()};
    // Two lines of the largest font never show more than a line's worth of a title of megabytes.
    const QString text = shownLine(wholeText);
    QStringList lines;
    QTextLayout textLayout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textLayout.setTextOption(option);
    textLayout.beginLayout();
    // Lines are laid out one at a time at the given width; the layout breaks at word boundaries,
    // or inside a word that is longer than the width.
    for (;;) {
        QTextLine line = textLayout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line, the whole rest of the text is taken, its line breaks and runs
        // of spaces collapsed, and cut off with an ellipsis at the width; with maxLines 2 the
        // second line holds everything after the first.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(),
                                                        Qt::ElideRight, width));
            break;
        }
        // Trimming drops the spaces left at the edges of a line by a word break, so centred lines
        // are centred on their visible text.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    // beginLayout and endLayout must pair; the lines are copied out as strings before the layout
    // ends.
    textLayout.endLayout();
    return lines;
}

void drawLine(QPainter &painter, const QFont &font, const QColor &color, const QString &text,
              const QRectF &box, Qt::Alignment alignment = Qt::AlignCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    // Single-line drawing keeps a title on one row, and not clipping lets glyphs that are taller
    // or wider than the box still show in full.
    painter.drawText(box, int(alignment) | Qt::TextSingleLine | Qt::TextDontClip, text);
}

// A filled dot with a glow around it: a shadow without offset, fading out over glowRadius.
void paintDot(QPainter &painter, const QPointF &centre, double diameter, const QColor &fill,
              double glowRadius, const QColor &glow)
{
    painter.setPen(Qt::NoPen);
    const double radius = diameter / 2;
    // The glow is a radial gradient: full glow colour out to the dot's edge, 35 % of its alpha
    // halfway to the outer edge, then transparent; a diameter of 10 with a glow of 6 puts the
    // stops at 0.45, 0.73 and 1 of an 11 px radius.
    if (glowRadius > 0) {
        const double outer = radius + glowRadius;
        QRadialGradient gradient(centre, outer);
        QColor faded = glow;
        faded.setAlphaF(0);
        QColor half = glow;
        half.setAlphaF(glow.alphaF() * 0.35f);
        gradient.setColorAt(0, glow);
        gradient.setColorAt(radius / outer, glow);
        gradient.setColorAt((radius / outer + 1) / 2, half);
        gradient.setColorAt(1, faded);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, outer, outer);
    }
    // The dot itself is drawn over the glow, so the gradient's inner part only shows through a
    // fill that is not opaque.
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
}

QString symbolName(TimerDisplayMode mode)
{
    // The icon names passed to SymbolIcons for the switcher's two buttons.
    return mode == TimerDisplayMode::countdown ? QStringLiteral("timer") : QStringLiteral("clock.fill");
}

// The switcher: one button per mode in a row.
constexpr double switcherPadding = 16;
// The switcher's label and icon sizes; layout() and paintSwitcher both use them, so the button
// rects and the drawn buttons agree.
constexpr double switcherTextSize = 11;
constexpr double switcherIconSize = 11;

QFont switcherFont()
{
    return makeFont(switcherTextSize, QFont::Medium, FontDesign::monospaced);
}

QSizeF switcherButtonSize(TimerDisplayMode mode)
{
    const QFont font = switcherFont();
    // 10 before the icon, the 11 px icon, 4 up to the label, the label, 10 after; the height is 6
    // above and below the taller of the icon and the label's line.
    return QSizeF(10 + switcherIconSize + 4 + advance(font, toString(mode)) + 10,
                  6 + std::max(switcherIconSize, lineHeight(font)) + 6);
}

// The next-start banner's height with its texts at the given scale.
double bannerHeight(double scale)
{
    // 16 above the title, the title line, 8, the time line, 8, the 4 px progress track and 16
    // below: the same steps paintBanner takes, so a change to one must be made in the other.
    return 16 + lineHeight(makeFont(20 * scale, QFont::Medium, FontDesign::rounded)) + 8 +
           lineHeight(makeFont(72 * scale, QFont::Bold, FontDesign::monospaced)) + 8 + 4 + 16;
}

QFont liveLabelFont()
{
    return makeFont(12, QFont::Bold, FontDesign::monospaced);
}
QFont liveDurationFont()
{
    return makeFont(18, QFont::DemiBold, FontDesign::monospaced);
}
QFont liveDateFont()
{
    return makeFont(16, QFont::Medium, FontDesign::monospaced);
}
double liveRowHeight()
{
    // At least 8 high, the diameter of the live dot, and tall enough for the label and the running
    // time.
    return std::max({8.0, lineHeight(liveLabelFont()), lineHeight(liveDurationFont())});
}

} // namespace

// Computes every part's rect afresh from the widget's size and from m_shownBanner and
// m_shownLiveRow, so it depends on what was last drawn and not on the model's current state.
TimerWindowView::Layout TimerWindowView::layout() const
{
    Layout parts;
    const double width = this->width();
    const double height = this->height();
    // Below 500 high the rows move closer together (to 0.6 of their spacing), so a low window keeps room for
    // the face.
    const double tight = std::clamp(height / 500.0, 0.6, 1.0);
    // For example, a window 400 high gives tight = 0.8 and spacing 6.4; one 250 high is held at
    // 0.6, spacing 4.8.
    const double spacing = stackSpacing * tight;

    const QSizeF countdownButton = switcherButtonSize(TimerDisplayMode::countdown);
    const QSizeF clockButton = switcherButtonSize(TimerDisplayMode::broadcastClock);
    const double buttonHeight = std::max(countdownButton.height(), clockButton.height());
    // The switcher row has 3 px of inset around the buttons and 2 px between them; both buttons
    // get the taller of the two heights.
    const QSizeF row(3 + countdownButton.width() + 2 + clockButton.width() + 3, 3 + buttonHeight + 3);
    // Right-aligned, switcherPadding from the right edge; only the top distance shrinks with
    // tight.
    parts.switcher =
        QRectF(width - switcherPadding - row.width(), switcherPadding * tight, row.width(), row.height());
    double x = parts.switcher.left() + 3;
    const QList<TimerDisplayMode> modes = allCases<TimerDisplayMode>();
    // The buttons are placed left to right in the order allCases gives, each at its own width.
    for (int i = 0; i < 2; ++i) {
        const QSizeF size = switcherButtonSize(modes.at(i));
        parts.switcherButtons[i] = QRectF(x, parts.switcher.top() + 3, size.width(), buttonHeight);
        x += size.width() + 2;
    }
    // The top band is the switcher row with its padding above and below, both shrunk by tight.
    const double topHeight = 2 * switcherPadding * tight + row.height();

    parts.liveInset = 24 * tight;
    // The live block holds the running-time row (and 8 px under it) only while that row was last
    // drawn; the date line is always there.
    const double liveBlock = (m_shownLiveRow ? liveRowHeight() + 8 : 0) + lineHeight(liveDateFont());
    const double bottomHeight = 2 * parts.liveInset + liveBlock;
    // Anchored to the bottom edge, full width, with liveInset above and below its content.
    parts.live = QRectF(0, height - bottomHeight, width, bottomHeight);

    // The face follows the top band, and the banner when one is shown, each with one spacing after
    // it.
    double y = topHeight + spacing;
    if (m_shownBanner.visible()) {
        // The banner takes at most 0.4 of the height and leaves the face 0.3 of it; its texts shrink (to 0.4)
        // to keep to that.
        const double room =
            std::min(0.4 * height, height - topHeight - bottomHeight - 5 * spacing - 0.3 * height);
        // bannerHeight(0) stands for the part of the banner that does not grow with its texts; the
        // scale is the share of the growing part that fits in room.
        const double fixed = bannerHeight(0.0);
        // For example, a room of 200 with a fixed part of 80 and a full banner of 280 gives (200 −
        // 80) / 200 = 0.6; a room smaller than the fixed part still draws at 0.4.
        parts.bannerScale = std::clamp((room - fixed) / (bannerHeight(1.0) - fixed), 0.4, 1.0);
        const double banner = bannerHeight(parts.bannerScale);
        parts.banner = QRectF(0, y, width, banner);
        y += banner + spacing;
    }
    // One more spacing above the face, so the face has flexible-looking room on both sides.
    y += spacing;
    const double faceBottom = height - bottomHeight - 2 * spacing;
    // In a window too low for all parts the face gets zero height, and paintFace then draws
    // nothing.
    parts.face = QRectF(0, y, width, std::max(0.0, faceBottom - y));
    return parts;
}

QRectF TimerWindowView::modeButtonRect(TimerDisplayMode mode) const
{
    // Recomputes the whole layout; index 0 stands for the countdown button, 1 for the broadcast
    // clock.
    return layout().switcherButtons[mode == TimerDisplayMode::countdown ? 0 : 1];
}

QRectF TimerWindowView::faceArea() const
{
    // The same rect that paintEvent clips the face to.
    return layout().face;
}

void TimerWindowView::paintEvent(QPaintEvent *event)
{
    // A whole repaint (a new size, a grab) takes everything afresh; a part's repaint keeps the layout that
    // the other parts were drawn with.
    if (event->rect().contains(rect())) {
        // Only here are the banner and the live row taken afresh; a repaint of a single part keeps
        // both, so the layout stays the one the other parts were drawn with.
        m_shownBanner = bannerReadout();
        m_shownLiveRow = hasLiveRow();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the dirty rect is cleared, so parts outside it keep their pixels.
    painter.fillRect(event->rect(), namedColor(NamedColor::black));

    const Layout parts = layout();
    const QRegion region = event->region();
    // Each part is drawn only when the repainted region touches it, which lets a per-part update
    // redraw that part alone.
    if (region.intersects(parts.switcher.toAlignedRect()))
        paintSwitcher(painter, parts);
    if (m_shownBanner.visible() && region.intersects(parts.banner.toAlignedRect()))
        paintBanner(painter, parts, m_shownBanner);
    if (region.intersects(parts.face.toAlignedRect())) {
        painter.save();
        // The clip keeps a face drawn with TextDontClip or large glyphs from spilling into the
        // banner or the live block.
        painter.setClipRect(parts.face);
        const Face current = face();
        // While the switcher's fade runs, the face left fades out at 1 − progress and the current
        // one fades in at progress; once the animation stops, m_fadingFace is ignored.
        if (m_fadingFace && m_modeAnimation.state() == QAbstractAnimation::Running) {
            const double progress = m_modeAnimation.currentValue().toDouble();
            painter.setOpacity(1.0 - progress);
            paintFace(painter, *m_fadingFace, parts.face);
            painter.setOpacity(progress);
            paintFace(painter, current, parts.face);
        } else {
            paintFace(painter, current, parts.face);
        }
        painter.restore();
    }
    if (region.intersects(parts.live.toAlignedRect()))
        paintLive(painter, parts);
}

void TimerWindowView::paintFace(QPainter &painter, Face face, const QRectF &area) const
{
    // An empty area happens when layout() squeezed the face to zero height.
    if (area.isEmpty())
        return;
    switch (face) {
    case Face::countdown:
        paintCountdown(painter, area);
        break;
    case Face::standby:
        paintStandby(painter, area);
        break;
    case Face::broadcastClock:
        paintClock(painter, area);
        break;
    case Face::ended:
        paintEnded(painter, area);
        break;
    }
}

// The cue's title over its time; the whole face scales down when the window is too low for it, and the
// digits shrink further (to 30 %) when the window is too narrow.
void TimerWindowView::paintCountdown(QPainter &painter, const QRectF &area) const
{
    const CountdownReadout readout = countdownReadout();
    // The text width keeps sideMargin on both sides and is never below 1, so fitting and wrapping
    // always get a positive width.
    const double width = std::max(1.0, area.width() - 2 * sideMargin);

    auto titleFont = [](double scale) { return makeFont(32 * scale, QFont::Medium, FontDesign::rounded); };
    auto plusFont = [](double scale) { return makeFont(140 * scale, QFont::Bold, FontDesign::monospaced); };
    auto timeFont = [](double scale) { return makeFont(180 * scale, QFont::Bold, FontDesign::monospaced); };
    auto rowHeight = [&](double scale) {
        return std::max(lineHeight(timeFont(scale)), readout.plus ? lineHeight(plusFont(scale)) : 0.0);
    };

    // The natural height at full size: the title's wrapped lines (one even for an empty title), a
    // 16 px gap and the taller of the digits and the plus sign.
    const double natural =
        wrapLines(titleFont(1), readout.title, width, 2).size() * lineHeight(titleFont(1)) + 16 +
        rowHeight(1);
    // For example, a natural height of 300 in an area 150 high gives scale 0.5; below 0.05 of
    // natural the face no longer shrinks and overflows, clipped by paintEvent.
    const double scale = std::clamp(area.height() / natural, 0.05, 1.0);

    const QFont title = titleFont(scale);
    // The title is wrapped again at the scaled font, since a smaller font can fit more words on a
    // line.
    const QStringList titleLines = wrapLines(title, readout.title, width, 2);
    const QFont plus = plusFont(scale);
    // The plus sign's width includes a gap of 4 (scaled) before the digits; without a plus it
    // takes no room.
    const double plusWidth = readout.plus ? advance(plus, QStringLiteral("+")) + 4 * scale : 0;
    // The digits are fitted into what the plus leaves, down to 30 % of the scaled size.
    const QFont time =
        fittedFont(180 * scale, QFont::Bold, FontDesign::monospaced, readout.text, width - plusWidth, 0.3);
    const double row = std::max(lineHeight(time), readout.plus ? lineHeight(plus) : 0.0);
    const double titleHeight = titleLines.size() * lineHeight(title);

    // The title, the gap and the row are centred together in the area.
    double y = area.center().y() - (titleHeight + 16 * scale + row) / 2;
    for (const QString &line : titleLines) {
        drawLine(painter, title, namedColor(NamedColor::white, 0.6), line,
                 QRectF(area.left(), y, area.width(), lineHeight(title)));
        y += lineHeight(title);
    }
    y += 16 * scale;

    // The plus and the digits are centred as one row; each is centred vertically in the row's
    // height.
    const double rowWidth = plusWidth + advance(time, readout.text);
    double x = area.center().x() - rowWidth / 2;
    if (readout.plus) {
        drawLine(painter, plus, namedColor(NamedColor::orange), QStringLiteral("+"),
                 QRectF(x, y + (row - lineHeight(plus)) / 2, plusWidth - 4 * scale, lineHeight(plus)));
        x += plusWidth;
    }
    // The blink is multiplied into the painter's current opacity, so it composes with the
    // crossfade in paintEvent, and the opacity is put back afterwards.
    const double base = painter.opacity();
    painter.setOpacity(base * readout.opacity);
    drawLine(painter, time, readout.color, readout.text,
             QRectF(x, y + (row - lineHeight(time)) / 2, advance(time, readout.text), lineHeight(time)));
    painter.setOpacity(base);
}

void TimerWindowView::paintStandby(QPainter &painter, const QRectF &area) const
{
    const double width = std::max(1.0, area.width() - 2 * sideMargin);
    const QString label = QStringLiteral("STANDBY");
    const QString zero = QStringLiteral("00:00");
    // The natural height is the spaced-out label, a 16 px gap and the digits, all at full size.
    const double natural = lineHeight(makeFont(48, QFont::Bold, FontDesign::monospaced, 8)) + 16 +
                           lineHeight(makeFont(180, QFont::Bold, FontDesign::monospaced));
    const double scale = std::clamp(area.height() / natural, 0.05, 1.0);

    // The label's letter spacing scales with the face, so the shrunk label keeps its proportions.
    const QFont labelFont =
        fittedFont(48 * scale, QFont::Bold, FontDesign::monospaced, label, width, 0.3, 8 * scale);
    const QFont timeFont = fittedFont(180 * scale, QFont::Bold, FontDesign::monospaced, zero, width, 0.3);
    const double labelHeight = lineHeight(labelFont);
    const double timeHeight = lineHeight(timeFont);
    // Label, gap and digits are centred together in the area.
    double y = area.center().y() - (labelHeight + 16 * scale + timeHeight) / 2;
    drawLine(painter, labelFont, namedColor(NamedColor::green, 0.6), label,
             QRectF(area.left(), y, area.width(), labelHeight));
    y += labelHeight + 16 * scale;
    drawLine(painter, timeFont, namedColor(NamedColor::white, 0.3), zero,
             QRectF(area.left(), y, area.width(), timeHeight));
}

// A square dial of 0.85 of the smaller side: the second ring, the hour numerals and the readout, with the
// date below.
void TimerWindowView::paintClock(QPainter &painter, const QRectF &area) const
{
    const QDateTime local = now().toLocalTime();
    const QTime time = local.time();
    const int second = time.second();

    // The dial is square, 0.85 of the area's smaller side; all its measures are fractions of side.
    const double side = 0.85 * std::min(area.width(), area.height());
    const double radius = side / 2;
    const QFont dateFont = makeFont(side * 0.04, QFont::Medium, FontDesign::monospaced);
    // The dial, a gap of 0.03 of side and the date line are centred together as one column.
    const double columnHeight = side + side * 0.03 + lineHeight(dateFont);
    const QPointF origin(area.center().x() - side / 2, area.center().y() - columnHeight / 2);
    const QPointF centre = origin + QPointF(radius, radius);

    const QColor red = namedColor(NamedColor::red);
    const QColor glow = namedColor(NamedColor::red, 0.6);
    // A dial squeezed below 200 (a low window with a banner) gets a glow in proportion, so the dots stay
    // apart and the top one stays inside the face.
    const double glowScale = std::min(1.0, side / 200.0);
    // Seconds still to come are drawn as faint dots without a glow.
    const QColor unlit = namedColor(NamedColor::red, 0.15);
    for (int i = 0; i < 60; ++i) {
        // Dot i sits at 6° per second, starting at the top (−90°) and running clockwise, since y
        // grows downwards on screen.
        const double theta = (6.0 * i - 90.0) * std::numbers::pi / 180.0;
        const QPointF dot =
            centre + QPointF(0.92 * radius * std::cos(theta), 0.92 * radius * std::sin(theta));
        const bool major = i % 5 == 0;
        const double diameter = side * (major ? 0.035 : 0.022);
        // The dots up to the current second are lit: at second 0 only the top one, at 59 all 60;
        // every fifth dot is larger with a wider glow.
        if (i <= second)
            paintDot(painter, dot, diameter, red, (major ? 6 : 3) * glowScale, glow);
        else
            paintDot(painter, dot, diameter, unlit, 0, unlit);
    }

    const QFont numeralFont = makeFont(side * 0.05, QFont::Medium, FontDesign::monospaced);
    const double numeralHeight = lineHeight(numeralFont);
    // Twelve numerals at 0.75 of the radius, 30° apart from the top; position 0 is labelled 12.
    // Each box is 0.2 of side wide and centred on its point.
    for (int i = 0; i < 12; ++i) {
        const double phi = (30.0 * i - 90.0) * std::numbers::pi / 180.0;
        const QPointF at = centre + QPointF(0.75 * radius * std::cos(phi), 0.75 * radius * std::sin(phi));
        drawLine(painter, numeralFont, namedColor(NamedColor::white, 0.3), QString::number(i == 0 ? 12 : i),
                 QRectF(at.x() - side * 0.1, at.y() - numeralHeight / 2, side * 0.2, numeralHeight));
    }

    // Hours and minutes, then the seconds, all on the first text baseline.
    const QString hours = QString::asprintf("%02d", time.hour());
    const QString minutes = QString::asprintf("%02d", time.minute());
    const QString seconds = QString::asprintf("%02d", second);
    const QString colon = QStringLiteral(":");
    // The seconds are smaller; their width is kept free when the hours and minutes are fitted to
    // the dial's width.
    const QFont secondsFont = makeFont(side * 0.09, QFont::DemiBold, FontDesign::monospaced);
    const double secondsWidth = advance(secondsFont, seconds);
    const QFont readoutFont = fittedFont(side * 0.22, QFont::Bold, FontDesign::monospaced,
                                         hours + colon + minutes, std::max(1.0, side - secondsWidth), 0.3);
    const QFontMetricsF big(readoutFont);
    const QFontMetricsF small(secondsFont);
    // Both fonts share one baseline, and the taller ascent and descent together are centred on the
    // dial's centre.
    const double ascent = std::max(big.ascent(), small.ascent());
    const double descent = std::max(big.descent(), small.descent());
    const double readoutWidth = big.horizontalAdvance(hours + colon + minutes) + secondsWidth;
    const double baseline = centre.y() - (ascent + descent) / 2 + ascent;
    double x = centre.x() - readoutWidth / 2;
    // Draws each piece at the shared baseline and moves x past it, so the pieces follow one
    // another without gaps.
    auto put = [&](const QFont &font, const QColor &color, const QString &text) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(x, baseline), text);
        x += QFontMetricsF(font).horizontalAdvance(text);
    };
    put(readoutFont, namedColor(NamedColor::white), hours);
    put(readoutFont, namedColor(NamedColor::red, 0.9), colon);
    put(readoutFont, namedColor(NamedColor::white), minutes);
    put(secondsFont, namedColor(NamedColor::red, 0.8), seconds);

    // The date sits below the dial, the 0.03 gap under it, centred across the whole area.
    drawLine(painter, dateFont, namedColor(NamedColor::white, 0.35), formatDutchDate(local),
             QRectF(area.left(), origin.y() + side + side * 0.03, area.width(), lineHeight(dateFont)));
}

void TimerWindowView::paintEnded(QPainter &painter, const QRectF &area) const
{
    // Without a model, or without a duration from it, the face shows only the check mark and the
    // heading.
    const std::optional<double> duration = m_viewModel ? m_viewModel->showDuration() : std::nullopt;
    const QString ended = QStringLiteral("WEBINAR ENDED");
    const QString totalLabel = QStringLiteral("Total Duration");
    // With no duration the text is empty; fittedFont then returns the full-size font, and that
    // total is never drawn.
    const QString total = duration ? formatHoursMinutesSeconds(*duration) : QString();
    const double width = std::max(1.0, area.width() - 2 * sideMargin);

    auto endedFont = [](double scale) {
        return makeFont(42 * scale, QFont::Bold, FontDesign::monospaced, 4 * scale);
    };
    auto labelFont = [](double scale) { return makeFont(24 * scale, QFont::Medium, FontDesign::rounded); };
    auto totalFont = [](double scale) { return makeFont(100 * scale, QFont::Bold, FontDesign::monospaced); };
    // The column: a 64 icon, 24 gap and the heading; with a duration also 24 plus 16, the label,
    // 12 and the total, all scaled.
    auto columnHeight = [&](double scale, const QFont &totalShown) {
        double height = 64 * scale + 24 * scale + lineHeight(endedFont(scale));
        if (duration)
            height +=
                24 * scale + 16 * scale + lineHeight(labelFont(scale)) + 12 * scale + lineHeight(totalShown);
        return height;
    };
    // The heading keeps to one line: a narrow window scales the face as a low one does.
    const double scale = std::clamp(
        std::min(area.height() / columnHeight(1, totalFont(1)), width / advance(endedFont(1), ended)), 0.05,
        1.0);
    // The scale is the smaller of the height fit and the heading's width fit; for example, a
    // heading 600 wide at full size in a width of 300 gives 0.5.
    const QFont heading = endedFont(scale);
    const QFont label = labelFont(scale);
    // The total is fitted to the width as well, and the column is measured with this fitted font
    // so its centring matches what is drawn.
    const QFont totalShown = fittedFont(100 * scale, QFont::Bold, FontDesign::monospaced, total, width, 0.3);

    double y = area.center().y() - columnHeight(scale, totalShown) / 2;
    const double icon = 64 * scale;
    SymbolIcons::paint(painter, QStringLiteral("checkmark.circle.fill"),
                       QRectF(area.center().x() - icon / 2, y, icon, icon), namedColor(NamedColor::green));
    y += icon + 24 * scale;
    drawLine(painter, heading, namedColor(NamedColor::white), ended,
             QRectF(area.left(), y, area.width(), lineHeight(heading)));
    y += lineHeight(heading);
    // Without a duration the column ends after the heading, as columnHeight reckons it.
    if (!duration)
        return;
    y += 24 * scale + 16 * scale;
    drawLine(painter, label, namedColor(NamedColor::white, 0.5), totalLabel,
             QRectF(area.left(), y, area.width(), lineHeight(label)));
    y += lineHeight(label) + 12 * scale;
    drawLine(painter, totalShown, namedColor(NamedColor::white), total,
             QRectF(area.left(), y, area.width(), lineHeight(totalShown)));
}

void TimerWindowView::paintSwitcher(QPainter &painter, const Layout &parts) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::white, 0.05));
    // The switcher's background covers the whole row, inset included.
    painter.drawRoundedRect(parts.switcher, 8, 8);

    // Outside a fade, progress is 1, so the current mode's button is fully highlighted and the
    // other not at all.
    const bool fading = m_modeAnimation.state() == QAbstractAnimation::Running;
    const double progress = fading ? m_modeAnimation.currentValue().toDouble() : 1.0;
    const QFont font = switcherFont();
    const QList<TimerDisplayMode> modes = allCases<TimerDisplayMode>();
    for (int i = 0; i < 2; ++i) {
        const TimerDisplayMode mode = modes.at(i);
        // How much the button is the current one; both change together while the mode fades over.
        double current = mode == m_displayMode ? progress : 0.0;
        // During a fade the button of the mode left fades out as the new one fades in; when both
        // modes are the same, only the first rule applies.
        if (fading && mode == m_previousMode && m_previousMode != m_displayMode)
            current = 1.0 - progress;
        const QRectF button = parts.switcherButtons[i];
        painter.setPen(Qt::NoPen);
        // The highlight goes from transparent to 0.15 white, and the ink from 0.4 to full white,
        // with current.
        painter.setBrush(namedColor(NamedColor::white, 0.15 * current));
        painter.drawRoundedRect(button, 6, 6);

        const QColor ink = namedColor(NamedColor::white, 0.4 + 0.6 * current);
        const QRectF iconBox(button.left() + 10, button.center().y() - switcherIconSize / 2, switcherIconSize,
                             switcherIconSize);
        SymbolIcons::paint(painter, symbolName(mode), iconBox, ink);
        drawLine(
            painter, font, ink, toString(mode),
            QRectF(iconBox.right() + 4, button.top(), button.right() - iconBox.right() - 4, button.height()),
            Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TimerWindowView::paintBanner(QPainter &painter, const Layout &parts, const BannerReadout &banner) const
{
    const double scale = parts.bannerScale;
    const double base = painter.opacity();

    // The rounded background is inset 16 on each side, while the texts are inset 24.
    const QRectF background = parts.banner.adjusted(16, 0, -16, 0);
    QLinearGradient gradient(background.topLeft(), background.bottomLeft());
    // The gradient runs top to bottom, from the accent to the accent at 70 % of its alpha.
    QColor bottom = banner.accent;
    bottom.setAlphaF(banner.accent.alphaF() * 0.7f);
    gradient.setColorAt(0, banner.accent);
    gradient.setColorAt(1, bottom);
    // When on is false (the off phase of a blink), the background dims to 0.6 and the time to 0.2.
    painter.setOpacity(base * (banner.on ? 1.0 : 0.6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(background, 12, 12);
    painter.setOpacity(base);

    // The content rect starts 16 below the top, the same as bannerHeight counts.
    const QRectF content = parts.banner.adjusted(24, 16, -24, -16);
    const QFont title = makeFont(20 * scale, QFont::Medium, FontDesign::rounded);
    double y = content.top();
    drawLine(painter, title, namedColor(NamedColor::white, 0.9),
             QFontMetricsF(title).elidedText(shownLine(banner.title), Qt::ElideRight, content.width()),
             QRectF(content.left(), y, content.width(), lineHeight(title)));
    y += lineHeight(title) + 8;

    // The time's slot keeps the unfitted line height, so the track below does not move when the
    // time is shrunk to fit.
    const double slot = lineHeight(makeFont(72 * scale, QFont::Bold, FontDesign::monospaced));
    const QFont time =
        fittedFont(72 * scale, QFont::Bold, FontDesign::monospaced, banner.text, content.width(), 0.4);
    painter.setOpacity(base * (banner.on ? 1.0 : 0.2));
    drawLine(painter, time, namedColor(NamedColor::white), banner.text,
             QRectF(content.left(), y + (slot - lineHeight(time)) / 2, content.width(), lineHeight(time)));
    painter.setOpacity(base);
    y += slot + 8;

    // The track is inset 40 on each side, and is never given a negative width in a narrow banner.
    const QRectF track(content.left() + 40, y, std::max(0.0, content.width() - 80), 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::white, 0.15));
    painter.drawRoundedRect(track, 2, 2);
    // The filled part is the track's width times progress; at 0 no fill is drawn.
    if (banner.progress > 0) {
        painter.setBrush(namedColor(NamedColor::white, 0.6));
        painter.drawRoundedRect(
            QRectF(track.topLeft(), QSizeF(track.width() * banner.progress, track.height())), 2, 2);
    }
}

// At the bottom right, right-aligned: the show's running time while it has a start, and the date and time.
void TimerWindowView::paintLive(QPainter &painter, const Layout &parts) const
{
    // Everything in the block is right-aligned 24 from the window's right edge.
    const double right = parts.live.right() - 24;
    const QFont dateFont = liveDateFont();
    const double dateHeight = lineHeight(dateFont);
    // The date line sits liveInset above the block's bottom.
    const double dateTop = parts.live.bottom() - parts.liveInset - dateHeight;
    const QString dateTime = now().toLocalTime().toString(QStringLiteral("dd-MM-yyyy  HH:mm:ss"));
    drawLine(painter, dateFont, namedColor(NamedColor::white, 0.5), dateTime,
             QRectF(parts.live.left(), dateTop, right - parts.live.left(), dateHeight),
             Qt::AlignRight | Qt::AlignVCenter);
    // The row is drawn only when the layout reserved room for it and the model still exists, since
    // the model can go away behind the pointer.
    if (!m_shownLiveRow || !m_viewModel)
        return;

    const double rowHeight = liveRowHeight();
    const double rowTop = dateTop - 8 - rowHeight;
    const QFont durationFont = liveDurationFont();
    const QString duration = formatDuration(m_viewModel->showElapsedTime());
    const double durationWidth = advance(durationFont, duration);
    drawLine(painter, durationFont, namedColor(NamedColor::white, 0.8), duration,
             QRectF(right - durationWidth, rowTop, durationWidth, rowHeight),
             Qt::AlignRight | Qt::AlignVCenter);
    const QFont labelFont = liveLabelFont();
    const QString live = QStringLiteral("LIVE");
    const double labelWidth = advance(labelFont, live);
    // The LIVE label sits 6 to the left of the running time, which is measured first.
    const double labelRight = right - durationWidth - 6;
    drawLine(painter, labelFont, namedColor(NamedColor::red), live,
             QRectF(labelRight - labelWidth, rowTop, labelWidth, rowHeight),
             Qt::AlignRight | Qt::AlignVCenter);
    // The dot's centre is 6 left of the label plus its radius of 4, vertically centred on the row.
    const QPointF dot(labelRight - labelWidth - 6 - 4, rowTop + rowHeight / 2);
    paintDot(painter, dot, 8, namedColor(NamedColor::red), 4, namedColor(NamedColor::red));
}
