#pragma once

#include <QString>

class TConversionRun;
class TFormErrors;
class TFormProgress;
struct TConversionJob;

// Shows a conversion run in its windows from now until it has ended: the progress window
// follows the files (and its Abort asks the run to stop), the error log takes the run's
// entries under a heading of their own, after the entries of earlier runs.
void ShowRunInWindows(TConversionRun &run, TFormProgress &progress, TFormErrors &errors);

// The name of a running conversion in the progress window: its output file, or for a track
// of a CUE sheet ("02. Title") the track, since every track reads the same image.
QString ProgressJobName(const TConversionJob &job, bool cue);
