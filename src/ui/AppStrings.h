#pragma once

#include <QHash>
#include <QString>
#include <span>

// Every user-visible text, one record per window, with the built-in English texts.
// A language file overlays them (LoadFromFile).

struct TMainModuleStrings {
  QString Auto;
  QString UAuto;
  QString actShowCmdLine;
  QString cbProfile_TheLastSessionSettings;
  QString cbProfile_DefaultSettings;
  QString cpProfile;
  QString mnuView;
  QString dlgSaveProfile_Filter;
  QString dlgOpenProfile_Filter;
  QString dlgSaveFileList_Filter;
  QString dlgOpenFileList_Filter;
  QString dlgSaveBAT_Filter;
  QString dlgOpen_Filter1;
  QString Custom;
  QString mnuFile;
  QString mnuFileList;
  QString mnuEncoder;
  QString mnuHelp;
  QString mnuLinks;
  QString lvColumn_No;
  QString lvColumn_File;
  QString lvColumn_Directory;
  QString lvColumn_Size;
  QString lvColumn_Status;
  QString actConvert;
  QString actExit;
  QString actLoadProfile;
  QString actSaveProfile;
  QString actAddFiles;
  QString actAddFolder;
  QString actRemoveChecked;
  QString actMinimizeToTray;
  QString actShowMainWindow;
  QString actLoadFileList;
  QString actSaveFileList;
  QString actCheckAll;
  QString actInvertSelection;
  QString actGoToHomePage;
  QString actAbout;
  QString actShowOptions;
  QString actBrowseOutDir;
  QString actExploreOutDir;
  QString actSaveBAT;
  QString actSetDefaultEncoderSettings;
  QString actShowHideFormErrors;
  QString actShowHideFileInfo;
  QString actShowProgressWindow;
  QString lblIfOutputExists;
  QString lblAfterConversion;
  QString gbOutputDir;
  QString rbOutDirIsInDir;
  QString cbAfterConversion_DoNothing;
  QString cbAfterConversion_CloseApplication;
  QString cbAfterConversion_CloseWindows;
  QString cbOutputExists_Rename;
  QString cbOutputExists_Overwrite;
  QString cbOutputExists_Skip;
  QString cpOutput;
  QString cpVideo;
  QString cpAudio;
  QString cpAdditional;
  QString lblOutputFormat;
  QString lblAudioSampling;
  QString lblAudioChannels;
  QString lblAudioBitrate;
  QString btnAdd;
  QString btnAddFolder;
  QString btnOpenCue;
  QString btnRemove;
  QString btnConvert;
  QString btnOptions;
  QString btnHomePage;
  QString btnAbout;
  QString btnFileInfo;
  QString lblAudioVolume;
  QString gbFFmpegParams;
  QString actExploreDirectory;
  QString Error;
  QString Errors;
  QString Abort;
  QString Aborted;
  QString Close;
  QString CantCreateDirectory;
  QString Converting;
  QString Done;
  QString OK_Renamed;
  QString Skipped;
  QString OK_Overwritten;
  QString PleaseWait;
  QString Ready;
  QString AudioBitrateMustBeInteger;
  QString AudioSamplingMustBeInteger;
  QString CommandLineInfo;
  QString FFmpegNotExists;
  QString gbAudioTrackNo;
  QString FirstAudioTrack;
  QString AudioLanguageUndefined;
  QString AudioLanguage;
  QString AudioChannels;
  QString Play;
  QString StartFrom_Percent;
  QString gbTimeRange;
  QString chTimeStart;
  QString chTimeEnd;
  QString lblTimeH;
  QString lblTimeM;
  QString lblTimeS;
  QString lblTimeMs;
  QString tsFiles;
  QString tsCue;
  QString actOpenCue;
  QString lblBitrateMode;
  QString lblLamePreset;
  QString actConvertCue;
  QString actEditCueTrack;
  QString lblCueFile;
  QString edCueDiscInfo_AudioFile;
  QString edCueDiscInfo_Performer;
  QString edCueDiscInfo_Title;
  QString edCueDiscInfo_Songwriter;
  QString edCueDiscInfo_Genre;
  QString edCueDiscInfo_Date;
  QString edCueDiscInfo_DiscID;
  QString edCueDiscInfo_Comment;
  QString lblCueDiscInfo_Tracks;
  QString lblCueDiscInfo_Duration;
  QString lvCueColumn_No;
  QString lvCueColumn_Title;
  QString lvCueColumn_Performer;
  QString lvCueColumn_Start;
  QString lvCueColumn_End;
  QString lvCueColumn_Duration;
  QString lvCueColumn_AudioFile;
  QString chCueSaveM3u;
  QString lblCueFileMask;
  QString btnCueFileNamesPreview;
  QString winFileNames;
  QString gbCueDiscInfo;
  QString dlgOpenCue_Filter;
  QString ExtractAudioStream;
  QString actLoadSelectedProfile;
  QString popTi_ShowHideMainWindow;
  QString lblAudioKbps;
  QString lblAudioHz;
  QString btnInfoAudioBitrates;
  QString ProfileNotFound;
  QString CannotWriteFile;
  QString lblCueEncoding;
  QString CueEncoding_Auto;
  QString CueAudioFileTaken;
  QString CueSheetEmbedded;
  QString CueNoEmbeddedSheet;
  QString dlgOpenCue_FilterImages;
  QString CueTrackProblem;
  QString CueProblem_NoIndex;
  QString CueProblem_BadTime;
  QString CueProblem_IndexOrder;
  QString CueProblem_StartOrder;
  QString CueProblem_PastEnd;
  QString CueProblem_Empty;
  QString InputProblem;
  QString FileNotFound;
  QString FileIsFolder;
  QString FileNotRegular;
  QString FileNameNotUtf8;
  QString FileEmpty;
  QString FileTooLarge;
  QString FileNotText;
  QString FileUnreadable;
  QString FileNotAccepted;
  QString UnknownSwitch;
  QString CueSheetNoTracks;
  QString CueSheetTooManyTracks;
  QString ListedIn;
  QString InputsNotAdded;
  QString AndMore;
  QString NothingToConvert;
  QString CommandLineHelp;
  QString CoverArtTooLarge;
  // Why a converted row failed although ffmpeg ended with exit code 0 (status and error log).
  QString ReasonWriteError;
  QString ReasonNoAudio;
  QString ReasonDecodeErrors;
  QString ReasonShortOutput;
  QString ReasonTagNotWritten;
  QString ReasonCannotPlaceOutput;
  // Why the checksums of a file could not be computed (decoding it for a proof).
  QString VerifyCannotStart;
  QString VerifyDecodeFailed;
  QString VerifyNoAudio;
  QString VerifyAborted;
  // Why a FLAC, Opus or MP4 tag was not written, and why a loudness measurement failed.
  QString TagFormatNotSupported;
  QString TagFileMissing;
  QString TagFileNotWritable;
  QString TagNoTemporaryFile;
  QString TagCopyFailed;
  QString TagFileNotReadable;
  QString TagSaveFailed;
  QString TagTooLarge;
  QString TagReplaceFailed;
  QString PcmStreamNotWav;
  QString PcmStreamSampleFormat;
  QString PcmStreamCannotMeasure;
  QString PcmStreamCut;
  // CUE page: what becomes of pregaps, and the audio before track 1.
  QString lblCueGaps;
  QString CueGaps_LeaveOut;
  QString CueGaps_Append;
  QString CueGaps_StartOfTrack;
  QString CueGaps_Hint;
  QString chCueHiddenTrack;
  QString CueHiddenTrackTitle;
  // Asked when the program is to end while a conversion runs.
  QString QuitWhileConverting;
  QString CueAudioFileMissing;
  // A damaged source under "Overwrite it": the reason, then where the partial result went.
  QString ReasonPartialKeptAs;
  // Settings of the FLAC, Opus and AAC outputs, and ReplayGain.
  QString lblFlacCompression;
  QString lblOpusBitrate;
  QString lblAacBitrate;
  QString lblReplayGain;
  QString cbReplayGain_Off;
  QString cbReplayGain_Track;
  QString cbReplayGain_Album;
  QString OpusRateMended;
  QString LoudnessNotMeasured;
  QString AlbumGainPartial;
  QString AlbumGainNone;
  QString SwitchTakesNoValue;
  QString SwitchNeedsValue;
  QString SwitchValues;
  QString CauseNoSpace;
  QString CauseReadOnlyFolder;
  QString ApeTagNotUtf8;
  QString ReasonNoAudioReported;
  QString CoverNotAFile;
  QString SettingsFileNotUsed;
  QString FileLargerThan;
  QString StatusError;
  QString ReasonInputNotReadable;
  QString ReasonInputNotAudio;
  QString ReasonInputNotAudioFile;
  QString ReasonInputNoAudio;
  QString ReasonDiskFull;
  QString ReasonOutputNotWritable;
  QString ReasonEncoderMissing;
  QString ReasonFFmpegFailed;
  QString ReasonExitCode;
  QString RunSummaryOpenFolder;
  QString RunSummaryShowErrors;
  QString RunSummaryClose;
  QString RunNotificationTitle;
  QString actRemoveSelected;
  QString RemoveCheckedQuestion;
  QString OutputExists;
  QString OutputExistsRename;
  QString OutputExistsOverwrite;
  QString OutputExistsSkip;
  QString OutputExistsMark;
  QString CueProbing;
  // The proof of a CUE split, the rip-log check and AccurateRip.
  QString Verified;
  QString ProofLengthDiffers;
  QString ProofSamplesDiffer;
  QString ProofTimesTyped;
  QString ProofImageShort;
  QString ProofCannotRead;
  QString ProofNoLameHeader;
  QString ProofNotMade;
  QString LogNotRead;
  QString LogCannotRead;
  QString LogTooLarge;
  QString LogNotALog;
  QString LogHeader;
  QString TrackNote;
  QString LogMatches;
  QString LogDiffers;
  QString LogNotInLog;
  QString LogImageMatches;
  QString LogImageDiffers;
  QString LogStopped;
  QString DiscNotChecked;
  QString DiscNotCdAudio;
  QString DiscSeveralFiles;
  QString DiscNoIndex01;
  QString DiscBackwards;
  QString DiscDataTrack;
  QString DiscPartFrame;
  QString ArNotChecked;
  QString ArHeader;
  QString ArNote;
  QString ArAccurate;
  QString ArNotInDatabase;
  QString ArDiffers;
  QString ArTimedOut;
  QString ArOffline;
  QString ArDamaged;
  QString ArFailed;
  QString chCueVerify;
  QString chCueAccurateRip;
  QString chCueStopOnMismatch;
  QString lvCueColumn_Check;
  QString cbOutputExists_Update;
  // Why a value of -PARALLEL=, -SLICE=, -PLAN= or -REPORT= cannot be used.
  QString SwitchParallelValue;
  QString SwitchSliceValue;
  QString SwitchFileValue;
  // Why a row is skipped (plans and reports of a run).
  QString ReasonOutputExists;
  QString ReasonUpToDate;
  QString ReasonNoFreeName;
};

struct TErrorsModuleStrings {
  QString Caption;
  QString actClose;
  QString actSaveLog;
  QString actClearLog;
  QString dlgSaveLogFilter;
  // The lines of an error-log entry that name the row's files.
  QString LogInputFile;
  QString LogOutputFile;
  // The line above the entries of one run (the log keeps the entries of several runs).
  QString RunHeading;
};

struct TFileInfoModuleStrings {
  QString Caption;
  QString lblDataStreams;
  QString ColumnTitle_Stream;
  QString ColumnTitle_Details;
  QString gbGeneralInfo;
  QString lblFileSize;
  QString lblDuration;
  QString lblFileName;
  QString lblDirectory;
  QString lblOverallBitrate;
  QString lblFormat;
  QString lblNumberOfDataStreams;
  QString lblNumberOfAudioStreams;
  QString lblEncodedApplication;
  QString gbAudioStream;
  QString lblAudioCodec;
  QString lblAudioProfile;
  QString lblAudioBitrate;
  QString lblChannels;
  QString lblSamplingRate;
  QString lblBitsPerSample;
  QString lblAudioFrames;
  QString lblAudioLanguage;
  QString lblAudioStreamSize;
  QString lblAudioEncodedLibrary;
  QString lblAudioStreamIndex;
  QString actClose;
  QString actSave;
  QString dlgSaveFilter;
  QString Report_Info;
  QString Report_File;
  QString Report_GeneralInfo;
  QString Report_FirstAudioStream;
  QString Report_AudioStream;
  QString Report_DataStreams;
  QString Report_DataStream;
  QString ReportNotSaved;
};

struct TOptionsModuleStrings {
  QString Caption;
  QString gbShortcuts;
  QString chShortcutDesktop;
  QString chShortcutStartMenu;
  QString gbLanguage;
  QString lblVisualStyle;
  QString chGridLines;
  QString btnOK;
  QString lblParallelConversions;
  QString udParallelConversions_Hint;
  QString ShortcutNotCreated;
  QString ShortcutNotDeleted;
};

struct TAboutModuleStrings {
  QString Caption;
  QString Donation;
  QString Description;
  QString EncodingBy;
};

struct TProgressModuleStrings {
  QString Caption;
  QString lblEncoderOutput;
  QString lblStatus;
  QString lblInputFile;
  QString lblOutputFile;
  QString lblProgress;
  QString btnAbort;
  QString chHideEncoderOutput;
  QString ConvertingFile;
  QString Conversion_Pass;
  QString Conversion_Speed;
  QString Conversion_FramesPerSecond;
  QString Conversion_Frame;
  QString Conversion_Complete;
  QString chCloseAfterConversion;
  QString lblTime;
  QString lblSize;
  QString lblBitrate;
  // The progress of the whole run, below the current file's.
  QString lblTotal;
  // Asked when the window is closed while a conversion runs.
  QString AbortWhileConverting;
  // The status line at the end of a run: "3 converted, 1 failed, 0 skipped".
  QString SummaryConverted;
  QString SummaryFailed;
  QString SummarySkipped;
  // "Files done: 7 / 12": the files of the run that have finished.
  QString FilesDone;
};

struct TCueTracksModuleStrings {
  QString Caption;
  QString edTrackNo;
  QString edTitle;
  QString edPerformer;
  QString edAudioFile;
  QString edStartPos;
  QString edDuration;
  QString btnSave;
  QString btnPrev_Hint;
  QString btnSave_Hint;
  QString btnNext_Hint;
  QString SaveChangesQuestion;
};

class TAppStrings {
 public:
  TAppStrings() { SetEN(); }

  // Assigns every field its English text (ExtractAudioStream stays as it is).
  void SetEN();
  // Overlays the texts of a language file (see AppStringKeys); keys the file lacks keep
  // their texts. LanguageName becomes [INFO] LangName_InEnglish (empty when missing).
  // False, and nothing changed, when the file does not exist or cannot be read.
  bool LoadFromFile(const QString &fileName);

  TMainModuleStrings Main;
  TErrorsModuleStrings Errors;
  TFileInfoModuleStrings FileInfo;
  TOptionsModuleStrings Options;
  TAboutModuleStrings About;
  TProgressModuleStrings Progress;
  TCueTracksModuleStrings CueTracks;
  QString LanguageName;
};

// The one instance, created at start-up and freed at exit.
extern TAppStrings *AppStrings;

// One text of the records: where a language file keeps it and its English default.
struct TAppStringKey {
  const char *Section;  // "MAIN", "Errors", "FileInfo", "Options", "Progress", "About", "CueTrack"
  const char *Key;      // the field's name
  QString &(*Field)(TAppStrings &strings);
  const char *English;  // UTF-8; null: SetEN leaves the field alone
  bool Read;            // LoadFromFile reads it (UAuto and ExtractAudioStream are never read)
};

// Every field of every record, record by record in declaration order: the one table from
// which SetEN, LoadFromFile and the shipped language files' check work.
std::span<const TAppStringKey> AppStringKeys();

// The sections of a language file: upper-cased section name -> upper-cased key -> value.
// Lines are trimmed; empty lines and lines starting with ";" are skipped; "[name]" starts a
// section; "key=value" splits at the first "="; lines before the first section are ignored;
// the first of two equal keys wins.
using TLangFileSections = QHash<QString, QHash<QString, QString>>;
TLangFileSections ParseLangFile(const QString &text);
// The loaded texts, or the English ones while none are loaded (core code run by tests).
const TAppStrings &CurrentAppStrings();
