#include "app/gui/About.h"

TFormAbout *FormAbout = nullptr;

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormAbout::SetLang() {}
