// The key half of the manager: bindings, what a press does to the show, and the faces on the keys.
#include "StreamDeckDeviceLink.h"
#include "StreamDeckKeyFace.h"
#include "StreamDeckManager.h"
#include "engine/CueListViewModel.h"
#include "model/Log.h"
#include "model/TimerScale.h"

namespace {

// Settings key under which the encoded binding list is stored.
const QString mappingsKey = QStringLiteral("streamDeckButtonMappings");

} // namespace

// The first binding with this key id wins; a key with no binding acts as none.
StreamDeckAction StreamDeckManager::actionForKey(int keyIndex) const
{
    for (const StreamDeckButtonMapping &mapping : m_buttonMappings) {
        if (mapping.id == keyIndex)
            return mapping.action;
    }
    return StreamDeckAction::none();
}

void StreamDeckManager::buttonPressed(int keyIndex)
{
    // Uses the same first-match rule as actionForKey. An unbound key or a none binding returns
    // without a log line or a redraw.
    const auto mapping =
        std::find_if(m_buttonMappings.cbegin(), m_buttonMappings.cend(),
                     [keyIndex](const StreamDeckButtonMapping &entry) { return entry.id == keyIndex; });
    if (mapping == m_buttonMappings.cend() || mapping->action.kind == StreamDeckAction::Kind::none)
        return;
    const StreamDeckAction action = mapping->action;
    logLine(QStringLiteral("StreamDeck: Button %1 \u2192 %2").arg(keyIndex).arg(action.label()));
    performAction(action);
}

void StreamDeckManager::performAction(const StreamDeckAction &action)
{
    // Without a view model nothing runs and no redraw is scheduled.
    CueListViewModel *viewModel = m_viewModel;
    if (!viewModel)
        return;
    using Kind = StreamDeckAction::Kind;
    switch (action.kind) {
    case Kind::none:
        break;
    case Kind::go:
        viewModel->go();
        break;
    case Kind::stop:
        viewModel->stop();
        break;
    case Kind::resetPlayback:
        viewModel->resetPlayback();
        break;
    case Kind::selectCue:
        // The engine ignores an index outside the running order.
        viewModel->playCue(qsizetype(action.index));
        break;
    case Kind::playMediaItem:
    case Kind::stopMediaItem: {
        const QList<Cue> &cues = viewModel->cues();
        // An out-of-range cue or item returns early, and so skips the delayed redraw below.
        if (action.cueIndex < 0 || action.cueIndex >= cues.size())
            return;
        const QList<MediaItem> &items = cues.at(qsizetype(action.cueIndex)).mediaItems;
        if (action.itemIndex < 0 || action.itemIndex >= items.size())
            return;
        const MediaItem item = items.at(qsizetype(action.itemIndex));
        CasparCGClient *hub = viewModel->casparClient();
        // The view model decides whether the item plays on the local output or through the hub.
        const bool local = viewModel->isLocalOutputItem(item);
        if (action.kind == Kind::playMediaItem) {
            if (local)
                hub->playMediaItemOnLocalOutput(item);
            else
                hub->playMediaItem(item);
        } else {
            if (local)
                hub->stopMediaItemOnLocalOutput(item);
            else
                hub->stopMediaItem(item);
        }
        break;
    }
    }
    // The show has moved on by then (a GO's cue is current); the manager is held weakly by the timer.
    QTimer::singleShot(scaledMs(redrawDelayMs), this, &StreamDeckManager::updateAllButtons);
}

void StreamDeckManager::updateAllButtons()
{
    // Without a connected model there are no keys to draw.
    if (!m_connectedModel)
        return;
    const int keys = keyCount(*m_connectedModel);
    const std::optional<qsizetype> current =
        m_viewModel ? m_viewModel->currentCueIndex() : std::optional<qsizetype>();
    for (int key = 0; key < keys; ++key) {
        // Every key is redrawn, and a key with no binding is drawn as none.
        const StreamDeckAction action = actionForKey(key);
        bool active = false;
        if (m_viewModel) {
            // A cue key is lit only when its index is the current cue, so with cue 2 current only
            // selectCue(2) is lit. GO is lit whenever any cue is current, and every other kind is
            // always drawn unlit.
            if (action.kind == StreamDeckAction::Kind::selectCue)
                active = current.has_value() && qint64(*current) == action.index;
            else if (action.kind == StreamDeckAction::Kind::go)
                active = current.has_value();
        }
        renderButton(key, action, active);
    }
}

void StreamDeckManager::renderButton(int keyIndex, const StreamDeckAction &action, bool isActive)
{
    // Without an open device nothing is drawn or sent.
    if (!m_connectedModel || !m_device)
        return;
    const QImage face = StreamDeckKeyFace::draw(action, isActive, keyImageSize(*m_connectedModel));
    const QByteArray image = StreamDeckKeyFace::encode(face, *m_connectedModel);
    // When encoding fails the key keeps whatever face it had.
    if (image.isEmpty()) {
        logLine(QStringLiteral("StreamDeck: Failed to create JPEG for button %1").arg(keyIndex));
        return;
    }
    sendKeyImage(keyIndex, image);
}

void StreamDeckManager::observeViewModel()
{
    // Without a view model nothing is connected, so call it after setViewModel.
    if (!m_viewModel)
        return;
    // Queued, so that the redraw reads the index after the change has taken effect.
    QObject::connect(m_viewModel, &CueListViewModel::currentCueIndexChanged, this,
                     &StreamDeckManager::updateAllButtons, Qt::QueuedConnection);
}

void StreamDeckManager::saveMappings()
{
    m_settings->setValue(mappingsKey, StreamDeckButtonMapping::encodeList(m_buttonMappings));
}

void StreamDeckManager::loadMappings()
{
    const QVariant stored = m_settings->value(mappingsKey);
    // A missing key leaves the current bindings unchanged.
    if (!stored.isValid())
        return;
    const std::optional<QList<StreamDeckButtonMapping>> mappings =
        StreamDeckButtonMapping::decodeList(stored.toByteArray());
    // An undecodable value is ignored; a decoded list replaces the bindings and is saved back
    // through setButtonMappings.
    if (mappings)
        setButtonMappings(*mappings);
}

void StreamDeckManager::createDefaultMappings(StreamDeckModel model)
{
    // Keys 0 to 2 get GO, STOP and reset, and each later key selects a cue counted from 0. A 6-key
    // Mini gets cues 0 to 2 on keys 3 to 5, and a 32-key XL gets cues 0 to 28.
    QList<StreamDeckButtonMapping> mappings{
        {0, StreamDeckAction::go()}, {1, StreamDeckAction::stop()}, {2, StreamDeckAction::resetPlayback()}};
    for (int key = 3; key < keyCount(model); ++key)
        mappings.append({key, StreamDeckAction::selectCue(key - 3)});
    setButtonMappings(mappings);
}

void StreamDeckManager::setMapping(int keyIndex, const StreamDeckAction &action)
{
    QList<StreamDeckButtonMapping> mappings = m_buttonMappings;
    const auto existing =
        std::find_if(mappings.begin(), mappings.end(),
                     [keyIndex](const StreamDeckButtonMapping &entry) { return entry.id == keyIndex; });
    // Replaces the first binding for the key, or appends one, then saves and redraws.
    if (existing != mappings.end())
        existing->action = action;
    else
        mappings.append({keyIndex, action});
    setButtonMappings(mappings);
    updateAllButtons();
}

void StreamDeckManager::clearAllMappings()
{
    // Needs a connected model to know how many keys to clear.
    if (!m_connectedModel)
        return;
    QList<StreamDeckButtonMapping> mappings;
    // Every key gets an explicit none entry, so the list is not empty and createDefaultMappings
    // does not run on the next connect.
    for (int key = 0; key < keyCount(*m_connectedModel); ++key)
        mappings.append({key, StreamDeckAction::none()});
    setButtonMappings(mappings);
    updateAllButtons();
}
