#include "media/gui/FileInfo.h"

TFormFileInfo *FormFileInfo = nullptr;

TFormFileInfo::TFormFileInfo(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormFileInfo::SetLang() {}
