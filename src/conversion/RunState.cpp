/*
 * Defines the process-wide batch state, which starts idle with zero counts.
 */
#include "conversion/RunState.h"

bool bConverting = false;
bool bAbortRequested = false;
bool bAbortForced = false;
bool bSaveBatOnly = false;
int FilesToConvert = 0;
int CurrentFileNo = 0;
double CurrentFileSeconds = 0;
TVideoFileInfo CurrentFileInfo;
int ErrorCount = 0;
