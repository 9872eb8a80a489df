#include "process/ConRun.h"

qint64 ConsoleProcessHandle = 0;
