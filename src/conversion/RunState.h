#pragma once

// Run state of a batch conversion, shared by the batch driver, the progress window and
// the CUE playlist. Process-wide; lives from start-up to exit.
extern bool bConverting;           // a batch is running
extern bool bAbortRequested;       // the user asked to stop after the current row
extern bool bAbortForced;          // the running child is being stopped
extern bool bSaveBatOnly;          // the batch writes a script instead of converting
extern int FilesToConvert;         // checked rows of the running batch
extern int CurrentFileNo;          // 1-based number of the row being converted
extern double CurrentFileSeconds;  // length of the current entry in seconds
