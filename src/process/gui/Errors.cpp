#include "process/gui/Errors.h"

TFormErrors *FormErrors = nullptr;

TFormErrors::TFormErrors(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormErrors::SetLang() {}
