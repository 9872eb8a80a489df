#pragma once

#include <QString>
#include <QtGlobal>

// The number of sample frames a finished WAV or FLAC file holds, read from its header: the
// size of the WAV "data" chunk over the block size, or the total of the FLAC STREAMINFO
// block. -1 when the file is neither, is cut short, or does not say (a stream whose sizes
// were never written).
qint64 LosslessFileSamples(const QString &path);
