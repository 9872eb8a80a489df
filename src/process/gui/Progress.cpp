#include "process/gui/Progress.h"

TFormProgress *FormProgress = nullptr;

TFormProgress::TFormProgress(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormProgress::SetLang() {}
