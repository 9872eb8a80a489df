#include "media/gui/FileInfo.h"

#include "ui/AppStrings.h"

TFormFileInfo *FormFileInfo = nullptr;

TFormFileInfo::TFormFileInfo(QWidget *parent) : QDialog(parent) { SetLang(); }

void TFormFileInfo::SetLang() {
  if (AppStrings) setWindowTitle(AppStrings->FileInfo.Caption);
}
