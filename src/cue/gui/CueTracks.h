#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCueTrackModel;
struct TCueTrackTexts;

// The mark of a track row whose times the sheet gives unusable: a warning icon, a tinted
// background, the reason as tooltip. An empty reason removes the mark.
void SetCueRowProblem(QTreeWidgetItem *li, const QString &reason);

// The editor of one CUE track: a modeless tool window, a view of the track model. It follows
// the selection of the main window's track list while it is visible; its texts are written
// into the model as typed, nothing is checked or recomputed.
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
  // Shows the window beside its owner (not over the other tool windows) when it was hidden.
  void ShowNearOwner();
  // Activates the window and puts the focus into its first field that can take it.
  void TakeFocus();
  // The fields differ from the track they were loaded from.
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

  // The track list whose selection the editor follows (the main window's CUE list), and the
  // model it edits.
  void SetList(QTreeWidget *list);
  void SetModel(TCueTrackModel *model) { fModel = model; }

 public Q_SLOTS:
  void reject() override;

 private:
  QTreeWidget *List() const;
  // Writes the fields into the track `index`.
  void SaveInto(int index);
  TCueTrackTexts Texts() const;
  int fIndex = -1;  // the track the fields were loaded from
  QTreeWidgetItem *SelectedItem() const;
  void SelectRow(int index);
  QTreeWidget *fList = nullptr;
  TCueTrackModel *fModel = nullptr;
};

extern TFormCueTracks *FormCueTracks;
