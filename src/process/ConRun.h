#pragma once

#include <QtGlobal>

// Id of the child process the console runner is running; 0 when none runs.
extern qint64 ConsoleProcessHandle;
