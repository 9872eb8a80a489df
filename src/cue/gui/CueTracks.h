#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The mark of a track row whose times the sheet gives unusable: a warning icon, a tinted
// background, the reason as tooltip and as item data. An empty reason removes the mark.
void SetCueRowProblem(QTreeWidgetItem *li, const QString &reason);
// The reason a row was marked with; empty for a row without mark.
QString CueRowProblemText(const QTreeWidgetItem *li);

// The editor of one CUE track: a modeless tool window that works on the main window's
// track list directly and follows its selection while it is visible. Its texts are
// written back as typed; nothing is checked or recomputed.
class TFormCueTracks : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCueTracks(QWidget *parent = nullptr);

  // Loads a row (caption, title, performer, audio file, start, duration); null empties.
  void GetInfoFromItem(QTreeWidgetItem *li);
  void ClearTrackInfo();
  // "<" needs a row before the selected one, ">" one after it; Save and the edits a row.
  void InitControls();
  // Index of the selected row of the track list; -1 when none.
  int SelectedItemIndex() const;
  // Copies the language texts into the controls.
  void SetLang();
  // Shows the window, centred on its owner when it was hidden.
  void ShowNearOwner();
  // The fields differ from the row they were loaded from.
  bool Modified() const;
  // Asks whether the unsaved edits of the loaded row are to be saved and saves them into
  // that row on Yes. `canCancel` offers Cancel too; false when the user cancelled.
  bool AskSaveChanges(bool canCancel);
  // The rows are about to go away: the editor lets go of its row without asking.
  void ForgetItem();

  void actPrevExecute();
  void actSaveExecute();
  void actNextExecute();
  // Esc, F6 and the close box: after the save question, the window closes.
  void actEscExecute();

  QLabel *lblTrackNo = nullptr;
  QLineEdit *edTrackNo = nullptr;
  QLabel *lblPerformer = nullptr;
  QLineEdit *edPerformer = nullptr;
  QLabel *lblTitle = nullptr;
  QLineEdit *edTitle = nullptr;
  QLabel *lblAudioFile = nullptr;
  QLineEdit *edAudioFile = nullptr;
  QLabel *lblStartPos = nullptr;
  QLineEdit *edStartPos = nullptr;
  QLabel *lblDuration = nullptr;
  QLineEdit *edDuration = nullptr;
  QToolButton *btnPrev = nullptr;
  QToolButton *btnSave = nullptr;
  QToolButton *btnNext = nullptr;
  QAction *actPrev = nullptr;
  QAction *actSave = nullptr;
  QAction *actNext = nullptr;
  QAction *actEsc = nullptr;
  QAction *actF6 = nullptr;

  // The track list the editor works on (the main window's CUE list).
  void SetList(QTreeWidget *list);

 public Q_SLOTS:
  void reject() override;

 private:
  QTreeWidget *List() const;
  // Writes the fields into `li`.
  void SaveInto(QTreeWidgetItem *li);
  QTreeWidgetItem *fItem = nullptr;  // the row the fields were loaded from
  QTreeWidgetItem *SelectedItem() const;
  void SelectRow(int index);
  QTreeWidget *fList = nullptr;
};

extern TFormCueTracks *FormCueTracks;
