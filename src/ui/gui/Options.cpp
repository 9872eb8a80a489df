#include "ui/gui/Options.h"

#include "ui/AppStrings.h"

TFormOptions *FormOptions = nullptr;

TFormOptions::TFormOptions(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormOptions::SetLang() {
  if (AppStrings) setWindowTitle(AppStrings->Options.Caption);
}
