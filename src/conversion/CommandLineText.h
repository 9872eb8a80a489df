#pragma once

#include <QString>

#include "conversion/EncodingParams.h"

// The text of the command-line window: the ffmpeg path in double quotes and the arguments of
// one conversion (Params_OnePass) as `GetEncodingParams(c, ep)` builds them for ep.li and
// ep.fIn, with "<output_file.mp3>" (or ".wav", by `c`) as the output. Every run of three
// blanks between the options becomes one blank; the file names are shown as they are, so a
// name holding blanks or "<output_file>" is never changed.
QString CommandLineText(const TEncoderControls &c, const TEncodingParams &ep);
