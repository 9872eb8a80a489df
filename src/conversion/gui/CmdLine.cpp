#include "conversion/gui/CmdLine.h"

TFormCmdLine *FormCmdLine = nullptr;

TFormCmdLine::TFormCmdLine(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormCmdLine::SetLang() {}
