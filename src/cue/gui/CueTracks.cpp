#include "cue/gui/CueTracks.h"

TFormCueTracks *FormCueTracks = nullptr;

TFormCueTracks::TFormCueTracks(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormCueTracks::SetLang() {}
