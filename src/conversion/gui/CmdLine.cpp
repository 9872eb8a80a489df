#include "conversion/gui/CmdLine.h"

#include "ui/AppStrings.h"

TFormCmdLine *FormCmdLine = nullptr;

TFormCmdLine::TFormCmdLine(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormCmdLine::SetLang() {
  if (AppStrings) setWindowTitle(AppStrings->Main.CommandLineInfo);
}
