// The format of the sound tests' tone: what a sound server's null output plays as it is.
#pragma once

#include <QAudioFormat>

inline QAudioFormat toneFormat()
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}
