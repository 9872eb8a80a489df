// The batch conversion of the main window.

#include "app/gui/Main.h"

void TFormMain::actConvertExecute() {}
