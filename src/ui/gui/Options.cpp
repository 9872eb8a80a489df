#include "ui/gui/Options.h"

TFormOptions *FormOptions = nullptr;

TFormOptions::TFormOptions(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormOptions::SetLang() {}
