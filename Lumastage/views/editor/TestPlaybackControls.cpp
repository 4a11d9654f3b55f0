/*
 * Builds the test-playback block of a cue's editor: transport buttons, a status badge and a time
 * scrubber, and sends the matching layer commands through the form's client. The playing and
 * paused flags live in the form's State and change only in report callbacks, once the client says
 * a command went out; refresh then redraws every control from the cue and that state. Each action
 * reads the cue afresh and does nothing without a target device or a client. Slider steps are
 * scrubStepSeconds long, and seeks go out as frame numbers at 25 per second.
 */
#include "TestPlaybackControls.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "model/TextRendering.h"
#include "model/TimerScale.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace {

using State = CueDetailView::State;

// isHidden() equal to shown means the widget's own hidden flag disagrees with the wanted state;
// only then is setVisible called.
void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// A click on the slider's groove puts the handle there and starts a drag at once, so a click seeks as a drag
// does (the styles' own default is a page step).
class JumpToClickStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint names the mouse buttons that jump the handle; only the left button does, and
        // every other hint goes to the base style.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The badge's light: a dot that glows in its own colour.
class BadgeDot : public QWidget {
public:
    // A drop shadow with zero offset draws evenly around the dot as a glow; setColor gives it the
    // dot's colour at 60% alpha.
    BadgeDot()
    {
        setFixedSize(8, 8);
        m_glow = new QGraphicsDropShadowEffect(this);
        m_glow->setOffset(0, 0);
        m_glow->setBlurRadius(8);
        setGraphicsEffect(m_glow);
    }
    void setColor(const QColor &color)
    {
        // Returns early when the colour is unchanged, since refresh calls this on every redraw.
        if (color == m_color)
            return;
        m_color = color;
        QColor glow = color;
        glow.setAlphaF(0.6);
        m_glow->setColor(glow);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    // Red to start with, the PLAYING colour that refresh also uses.
    QColor m_color = Qt::red;
    QGraphicsDropShadowEffect *m_glow = nullptr;
};

QPushButton *transportButton(const QString &title, const QString &symbol, const QColor &text,
                             const QColor &fill)
{
    QPushButton *button =
        EditorButtons::styledButton(title, symbol, text, fill, 6, 14, 8,
                                    appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::rounded));
    button->setIconSize(QSize(12, 12));
    return button;
}

} // namespace

TestPlaybackControls::TestPlaybackControls(CueDetailView *form, QWidget *parent)
    : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("testPlayback"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(
        new SymbolLabel(QStringLiteral("play.rectangle"), EditorStyle::captionSize, EditorStyle::white(0.5)));
    header->addWidget(plainLabel(QStringLiteral("Test Playback"),
                                 appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::rounded),
                                 EditorStyle::white(0.5)));
    header->addStretch();
    column->addLayout(header);

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("testPlaybackBox"));
    auto *inside = new QVBoxLayout(box);
    inside->setSpacing(10);
    EditorStyle::styleFramedBlock(box, Qt::white, 0.03, 0.03);
    // The outline is cyan, the fill white: the block's sheet, named so it reaches nothing inside.
    box->setStyleSheet(
        QStringLiteral("#testPlaybackBox { background: %1; border: 1px solid %2; "
                       "border-radius: 8px; }")
            .arg(cssColor(EditorStyle::white(0.03)), cssColor(namedColor(NamedColor::cyan, 0.15))));
    column->addWidget(box);

    auto *transport = new QHBoxLayout;
    transport->setSpacing(12);
    m_play = transportButton(QStringLiteral("Play"), QStringLiteral("play.fill"), Qt::black,
                             namedColor(NamedColor::green));
    m_play->setObjectName(QStringLiteral("previewPlayButton"));
    m_resume = transportButton(QStringLiteral("Hervat"), QStringLiteral("play.fill"), Qt::black,
                               namedColor(NamedColor::orange));
    m_resume->setObjectName(QStringLiteral("previewResumeButton"));
    // Resume starts hidden; refresh swaps Play and Resume according to the paused flag.
    m_resume->hide();
    m_pause = transportButton(QStringLiteral("Pause"), QStringLiteral("pause.fill"), Qt::white,
                              namedColor(NamedColor::orange, 0.6));
    m_pause->setObjectName(QStringLiteral("previewPauseButton"));
    m_restart =
        EditorButtons::tintedButton(QStringLiteral("Restart"), QStringLiteral("arrow.counterclockwise"),
                                    namedColor(NamedColor::blue), 8, 0.6);
    m_restart->setObjectName(QStringLiteral("previewRestartButton"));
    m_restart->setIconSize(QSize(12, 12));
    m_stop = transportButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"), Qt::white,
                             namedColor(NamedColor::red, 0.7));
    m_stop->setObjectName(QStringLiteral("previewStopButton"));
    for (QPushButton *button : {m_play, m_resume, m_pause, m_restart, m_stop})
        transport->addWidget(button);
    transport->addStretch();

    m_badge = new QWidget;
    m_badge->setObjectName(QStringLiteral("previewStatusBadge"));
    auto *badge = new QHBoxLayout(m_badge);
    badge->setContentsMargins(0, 0, 4, 0);
    badge->setSpacing(6);
    auto *dot = new BadgeDot;
    m_badgeDot = dot;
    badge->addWidget(dot);
    QFont badgeFont = appFont(10, QFont::Bold, FontDesign::monospaced);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_badgeText = plainLabel(QStringLiteral("PLAYING"), badgeFont, namedColor(NamedColor::red));
    m_badgeText->setObjectName(QStringLiteral("previewStatusText"));
    badge->addWidget(m_badgeText);
    m_badge->hide();
    transport->addWidget(m_badge);
    inside->addLayout(transport);

    m_scrubber = new QWidget;
    m_scrubber->setObjectName(QStringLiteral("previewScrubber"));
    auto *scrubber = new QVBoxLayout(m_scrubber);
    scrubber->setContentsMargins(0, 0, 0, 0);
    scrubber->setSpacing(4);
    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    const QFont timeFont = appFont(10, QFont::Medium, FontDesign::monospaced);
    m_elapsed = plainLabel(QStringLiteral("00:00"), timeFont, EditorStyle::white(0.5));
    m_elapsed->setObjectName(QStringLiteral("previewElapsed"));
    m_elapsed->setFixedWidth(50);
    m_elapsed->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_slider = new QSlider(Qt::Horizontal);
    // Parented to the slider so it is deleted with it, because QWidget::setStyle does not take
    // ownership of the style.
    auto *jumpStyle = new JumpToClickStyle;
    jumpStyle->setParent(m_slider);
    m_slider->setStyle(jumpStyle);
    m_slider->setObjectName(QStringLiteral("previewSlider"));
    // One step in both cases, so the keys move the handle by a single scrubStepSeconds step.
    m_slider->setPageStep(1);
    m_slider->setSingleStep(1);
    QPalette tint = m_slider->palette();
    tint.setColor(QPalette::Highlight, namedColor(NamedColor::cyan));
    m_slider->setPalette(tint);
    m_remaining = plainLabel(QStringLiteral("-00:00"), timeFont, EditorStyle::white(0.5));
    m_remaining->setObjectName(QStringLiteral("previewRemaining"));
    m_remaining->setFixedWidth(55);
    m_remaining->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    timeRow->addWidget(m_elapsed);
    timeRow->addWidget(m_slider, 1);
    timeRow->addWidget(m_remaining);
    scrubber->addLayout(timeRow);

    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(8);
    m_hint = plainLabel(QString(), appFont(EditorStyle::caption2Size), EditorStyle::white(0.3));
    m_hint->setObjectName(QStringLiteral("previewScrubHint"));
    hintRow->addWidget(m_hint, 1);
    m_resumeAfterScrub = EditorButtons::styledButton(
        QStringLiteral("Hervat afspelen"), QStringLiteral("play.fill"), namedColor(NamedColor::green),
        namedColor(NamedColor::green, 0.12), 4, 8, 4, appFont(10, QFont::Medium));
    m_resumeAfterScrub->setObjectName(QStringLiteral("resumeAfterScrubButton"));
    m_resumeAfterScrub->setIconSize(QSize(8, 8));
    m_resumeAfterScrub->hide();
    hintRow->addWidget(m_resumeAfterScrub);
    scrubber->addLayout(hintRow);
    inside->addWidget(m_scrubber);

    connect(m_play, &QPushButton::clicked, this, &TestPlaybackControls::previewPlay);
    // Play and Resume share previewPlay, which resumes in place while paused and otherwise starts
    // over.
    connect(m_resume, &QPushButton::clicked, this, &TestPlaybackControls::previewPlay);
    connect(m_pause, &QPushButton::clicked, this, &TestPlaybackControls::previewPause);
    connect(m_restart, &QPushButton::clicked, this, &TestPlaybackControls::previewRestart);
    connect(m_stop, &QPushButton::clicked, this, &TestPlaybackControls::previewStop);
    // Press and release bracket a drag; between them isScrubbing is true and value changes seek
    // the layer.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { onScrubEditingChanged(true); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { onScrubEditingChanged(false); });
    // Programmatic moves run under a signal blocker, so this is the operator's hand only.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int step) { onSeekPositionChange(step * scrubStepSeconds); });
    connect(m_resumeAfterScrub, &QPushButton::clicked, this, &TestPlaybackControls::resumeAfterScrub);
}

void TestPlaybackControls::refresh(const Cue &cue)
{
    const State &state = m_form->state();
    const bool device = cue.targetDeviceID.has_value();
    const bool named = !cue.mediaName.isEmpty();
    const bool playing = state.isPreviewPlaying;
    const bool paused = state.isPreviewPaused;

    // Play needs a name and a device, Pause a running and unpaused preview, and Stop any preview
    // that is playing.
    setShown(m_play, !paused);
    setShown(m_resume, paused);
    m_play->setEnabled(named && device);
    m_resume->setEnabled(named && device);
    m_pause->setEnabled(playing && !paused && device);
    m_restart->setEnabled(named && device);
    m_stop->setEnabled(playing && device);

    setShown(m_badge, playing);
    // Orange PAUSED while paused, otherwise red PLAYING; the badge is shown only while playing.
    const QColor badgeColour = namedColor(paused ? NamedColor::orange : NamedColor::red);
    static_cast<BadgeDot *>(m_badgeDot)->setColor(badgeColour);
    setTextIfChanged(m_badgeText, paused ? QStringLiteral("PAUSED") : QStringLiteral("PLAYING"));
    setTextColor(m_badgeText, badgeColour);

    // A duration that is not a finite positive number has no positions to scrub through.
    const bool scrubbable = std::isfinite(cue.duration) && cue.duration > 0;
    setShown(m_scrubber, scrubbable);
    if (!scrubbable)
        return;
    // With a 1-second step, a 95.5 s cue gives floor(95.5) = 95, so the slider runs 0..95; steps
    // too large for an int stop at INT_MAX.
    const double steps = std::floor(cue.duration / scrubStepSeconds);
    const int maximum = steps >= double(INT_MAX) ? INT_MAX : int(steps);
    {
        // The blocker keeps valueChanged from setRange clamping or from setValue from reaching
        // onSeekPositionChange as if the operator had moved the handle.
        const QSignalBlocker blocker(m_slider);
        if (m_slider->maximum() != maximum)
            m_slider->setRange(0, maximum);
        // The operator's hand wins while it holds the handle.
        const double wanted = std::round(state.previewSeekPosition / scrubStepSeconds);
        // Rounded to the nearest step and kept at 0 or above; setValue then clamps the result into
        // the slider's range.
        const int value = wanted >= double(INT_MAX) ? INT_MAX : std::max(0, int(wanted));
        if (!m_slider->isSliderDown() && m_slider->value() != value)
            m_slider->setValue(value);
    }
    setTextIfChanged(m_elapsed, formatMinutesSeconds(state.previewSeekPosition));
    setTextColor(m_elapsed, state.isScrubbing ? namedColor(NamedColor::cyan) : EditorStyle::white(0.5));
    // The remaining time is the duration minus the seek position, shown with a leading dash.
    setTextIfChanged(m_remaining,
                     QStringLiteral("-") + formatMinutesSeconds(cue.duration - state.previewSeekPosition));
    setTextIfChanged(
        m_hint, state.isScrubbing
                    ? QStringLiteral("Scrubbing...")
                    : QStringLiteral("Versleep om door de video te scrubben — video pauzeert automatisch"));
    setTextColor(m_hint, state.isScrubbing ? namedColor(NamedColor::cyan, 0.7) : EditorStyle::white(0.3));
    // Offered only while a playing preview is paused and the handle is not held.
    setShown(m_resumeAfterScrub, playing && paused && !state.isScrubbing);
}

qint64 TestPlaybackControls::frameNumber(double seconds)
{
    // 25 frames per second, cut toward zero: 2.99 s gives 74.75 and so frame 74. NaN gives 0, and
    // values past the qint64 range, infinities included, stop at its ends.
    const double frames = std::trunc(seconds * 25);
    // 2^63 is exact as a double, unlike the largest qint64.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(frames))
        return 0;
    if (frames >= limit)
        return std::numeric_limits<qint64>::max();
    if (frames < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(frames);
}

template <class Change> CasparCGClient::SentReport TestPlaybackControls::whenSent(Change change) const
{
    // The QPointer turns null if the form is destroyed before the report comes, so a late report
    // changes nothing; a report of false, nothing sent, changes nothing either.
    const QPointer<CueDetailView> form(m_form);
    return [form, change](bool sent) {
        if (sent && form)
            form->updateState(change);
    };
}

void TestPlaybackControls::previewPlay()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    if (!cue.targetDeviceID || !hub)
        return;
    const State &state = m_form->state();
    // Playing and paused means resume in place; any other state, stopped or never played, starts
    // over through previewRestart.
    if (state.isPreviewPlaying && state.isPreviewPaused) {
        hub->resumeLayer(*cue.targetDeviceID, cue.channel, cue.layer,
                         whenSent([](State &now) { now.isPreviewPaused = false; }));
        return;
    }
    previewRestart();
}

void TestPlaybackControls::previewPause()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    if (!cue.targetDeviceID || !hub)
        return;
    hub->pauseLayer(*cue.targetDeviceID, cue.channel, cue.layer,
                    whenSent([](State &now) { now.isPreviewPaused = true; }));
}

void TestPlaybackControls::previewRestart()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    if (!cue.targetDeviceID || !hub)
        return;
    // The plain PLAY line that GO sends, never a looping one.
    hub->playCue(cue, whenSent([](State &now) {
                     now.isPreviewPlaying = true;
                     now.isPreviewPaused = false;
                     // A restart always puts the scrub position back to the start.
                     now.previewSeekPosition = 0;
                 }));
}

void TestPlaybackControls::previewStop()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    if (!cue.targetDeviceID || !hub)
        return;
    hub->stopLayer(*cue.targetDeviceID, cue.channel, cue.layer, whenSent([](State &now) {
        now.isPreviewPlaying = false;
        now.isPreviewPaused = false;
        now.previewSeekPosition = 0;
    }));
}

void TestPlaybackControls::onScrubEditingChanged(bool editing)
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    // isScrubbing is set before the device check, so the elapsed label turns cyan even without a
    // device; the drag then only moves the stored position.
    m_form->updateState([editing](State &now) { now.isScrubbing = editing; });
    if (!cue.targetDeviceID || !hub)
        return;
    const State &state = m_form->state();
    if (editing) {
        // Grabbing the handle pauses a running preview first, so it holds still while the operator
        // scrubs; the release sends a single seek to the final position.
        if (state.isPreviewPlaying && !state.isPreviewPaused)
            hub->pauseLayer(*cue.targetDeviceID, cue.channel, cue.layer,
                            whenSent([](State &now) { now.isPreviewPaused = true; }));
        return;
    }
    hub->seek(*cue.targetDeviceID, cue.channel, cue.layer, frameNumber(state.previewSeekPosition));
}

void TestPlaybackControls::onSeekPositionChange(double position)
{
    // The position is always stored, also for moves made with the keys, but a seek goes out only
    // between press and release.
    m_form->updateState([position](State &now) { now.previewSeekPosition = position; });
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    if (!m_form->state().isScrubbing || !cue.targetDeviceID || !hub)
        return;
    hub->seek(*cue.targetDeviceID, cue.channel, cue.layer, frameNumber(position));
}

void TestPlaybackControls::resumeAfterScrub()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    if (!cue.targetDeviceID || !hub)
        return;
    const QUuid deviceID = *cue.targetDeviceID;
    // The seek uses the position held in State at the press and goes out at once; the resume
    // follows later.
    hub->seek(deviceID, cue.channel, cue.layer, frameNumber(m_form->state().previewSeekPosition));
    // The hub, not the form, carries the delay: closing the editor does not hold the RESUME back. The channel
    // and layer are the cue's when it runs (the press's, should the cue have left the show).
    const CueBinding binding = m_form->cue();
    const CasparCGClient::SentReport resumed = whenSent([](State &now) { now.isPreviewPaused = false; });
    const qint64 pressChannel = cue.channel;
    const qint64 pressLayer = cue.layer;
    // With hub as the context object, the call is dropped if the client is destroyed before the
    // delay ends. The device stays the one at the press even if the cue's target changes.
    QTimer::singleShot(scaledMs(resumeDelayMs), hub,
                       [hub, binding, deviceID, pressChannel, pressLayer, resumed] {
                           const bool present = binding.exists();
                           const Cue now = binding.read();
                           hub->resumeLayer(deviceID, present ? now.channel : pressChannel,
                                            present ? now.layer : pressLayer, resumed);
                       });
}
