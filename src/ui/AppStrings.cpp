#include "ui/AppStrings.h"

TAppStrings *AppStrings = nullptr;

const TAppStrings &CurrentAppStrings() {
  static const TAppStrings english;
  return AppStrings ? *AppStrings : english;
}

void TAppStrings::SetEN() {
  Main.Auto = QStringLiteral("Auto");
  Main.UAuto = QStringLiteral("AUTO");
  Main.actShowCmdLine = QStringLiteral("Show / hide FFmpeg command-line parameters...");
  Main.cbProfile_TheLastSessionSettings = QStringLiteral("The last session settings");
  Main.cbProfile_DefaultSettings = QStringLiteral("Encoder default settings");
  Main.cpProfile = QStringLiteral("Profile");
  Main.mnuView = QStringLiteral("View");
  Main.dlgSaveProfile_Filter = QStringLiteral("Ini files (*.INI)");
  Main.dlgOpenProfile_Filter = QStringLiteral("Ini files (*.INI)");
  Main.dlgSaveFileList_Filter = QStringLiteral("File list (*.LST)");
  Main.dlgOpenFileList_Filter = QStringLiteral("File list (*.LST)");
  Main.dlgSaveBAT_Filter = QStringLiteral("Batch files (*.BAT)");
  Main.dlgOpen_Filter1 = QStringLiteral("APE audio files");
  Main.Custom = QStringLiteral("Custom");
  Main.mnuFile = QStringLiteral("File");
  Main.mnuFileList = QStringLiteral("File list");
  Main.mnuEncoder = QStringLiteral("Encoder");
  Main.mnuHelp = QStringLiteral("Help");
  Main.mnuLinks = QStringLiteral("Links");
  Main.lvColumn_No = QStringLiteral("No");
  Main.lvColumn_File = QStringLiteral("Video file");
  Main.lvColumn_Directory = QStringLiteral("Directory");
  Main.lvColumn_Size = QStringLiteral("Size");
  Main.lvColumn_Status = QStringLiteral("Status");
  Main.actConvert = QStringLiteral("Convert checked files...");
  Main.actExit = QStringLiteral("Exit");
  Main.actLoadProfile = QStringLiteral("Load encoder settings...");
  Main.actSaveProfile = QStringLiteral("Save encoder settings...");
  Main.actAddFiles = QStringLiteral("Add files to list...");
  Main.actAddFolder = QStringLiteral("Add folder...");
  Main.actRemoveChecked = QStringLiteral("Remove checked files from list");
  Main.actMinimizeToTray = QStringLiteral("Minimize to system tray");
  Main.actShowMainWindow = QStringLiteral("Show main window");
  Main.actLoadFileList = QStringLiteral("Load file list...");
  Main.actSaveFileList = QStringLiteral("Save file list...");
  Main.actCheckAll = QStringLiteral("Check all");
  Main.actInvertSelection = QStringLiteral("Invert selection");
  Main.actGoToHomePage = QStringLiteral("Home page");
  Main.actAbout = QStringLiteral("About...");
  Main.actShowOptions = QStringLiteral("Options...");
  Main.actBrowseOutDir = QStringLiteral("Browse...");
  Main.actExploreOutDir = QStringLiteral("Explore...");
  Main.actSaveBAT = QStringLiteral("Save BAT file...");
  Main.actSetDefaultEncoderSettings = QStringLiteral("Default encoder settings");
  Main.actShowHideFormErrors = QStringLiteral("Show / hide error log");
  Main.actShowHideFileInfo = QStringLiteral("Show / hide video file properties");
  Main.actShowProgressWindow = QStringLiteral("Show progress window");
  Main.lblIfOutputExists = QStringLiteral("If output file exists:");
  Main.lblAfterConversion = QStringLiteral("After conversion:");
  Main.gbOutputDir = QStringLiteral("Output directory");
  Main.rbOutDirIsInDir = QStringLiteral("Output directory = Input directory");
  Main.cbAfterConversion_DoNothing = QStringLiteral("Do nothing");
  Main.cbAfterConversion_CloseApplication = QStringLiteral("Close application");
  Main.cbAfterConversion_CloseWindows = QStringLiteral("Close Windows");
  Main.cbOutputExists_Rename = QStringLiteral("Rename file");
  Main.cbOutputExists_Overwrite = QStringLiteral("Overwrite it");
  Main.cbOutputExists_Skip = QStringLiteral("Skip file");
  Main.cpOutput = QStringLiteral("Output");
  Main.cpVideo = QStringLiteral("Video settings");
  Main.cpAudio = QStringLiteral("Audio settings");
  Main.cpAdditional = QStringLiteral("Additional settings");
  Main.lblOutputFormat = QStringLiteral("Output format:");
  Main.lblAudioSampling = QStringLiteral("Sampling freq.:");
  Main.lblAudioChannels = QStringLiteral("Channels:");
  Main.lblAudioBitrate = QStringLiteral("Bitrate:");
  Main.btnAdd = QStringLiteral("Add files");
  Main.btnAddFolder = QStringLiteral("Add folder");
  Main.btnOpenCue = QStringLiteral("CUE Sheet");
  Main.btnRemove = QStringLiteral("Remove");
  Main.btnConvert = QStringLiteral("CONVERT");
  Main.btnOptions = QStringLiteral("Options");
  Main.btnHomePage = QStringLiteral("Home page");
  Main.btnAbout = QStringLiteral("About");
  Main.btnFileInfo = QStringLiteral("File info");
  Main.lblAudioVolume = QStringLiteral("Volume:");
  Main.gbFFmpegParams = QStringLiteral("Additional FFmpeg command-line parameters:");
  Main.actExploreDirectory = QStringLiteral("Open directory \"%s\"");
  Main.Error = QStringLiteral("Error");
  Main.Errors = QStringLiteral("Errors");
  Main.Abort = QStringLiteral("Abort");
  Main.Aborted = QStringLiteral("Aborted");
  Main.Close = QStringLiteral("Close");
  Main.CantCreateDirectory = QStringLiteral("Couldn't create directory \"%s\" !");
  Main.Converting = QStringLiteral("Converting");
  Main.Done = QStringLiteral("Done");
  Main.OK_Renamed = QStringLiteral("OK - Renamed");
  Main.Skipped = QStringLiteral("Skipped");
  Main.OK_Overwritten = QStringLiteral("OK - Overwritten");
  Main.PleaseWait = QStringLiteral("Please wait...");
  Main.Ready = QStringLiteral("Ready");
  Main.AudioBitrateMustBeInteger =
      QStringLiteral("Audio bitrate: %s\\nBitrate must be an integer value!");
  Main.AudioSamplingMustBeInteger =
      QStringLiteral("Audio sampling frequency: %s\\nFrequency must be an integer value!");
  Main.CommandLineInfo = QStringLiteral("FFmpeg command-line parameters");
  Main.FFmpegNotExists = QStringLiteral(
      "Could not find FFmpeg encoder!\\n\\nRemember to extract ALL files from the original ZIP "
      "archive (%s). Especially tools directory and all EXE and DLL files.\\n\\nYou can download "
      "the latest version of %s from https://velmora.app.");
  Main.gbAudioTrackNo = QStringLiteral("Audio track to convert");
  Main.FirstAudioTrack = QStringLiteral("(first audio track)");
  Main.AudioLanguageUndefined = QStringLiteral("(undefined)");
  Main.AudioLanguage = QStringLiteral("Language:");
  Main.AudioChannels = QStringLiteral("Channels:");
  Main.Play = QStringLiteral("Play");
  Main.StartFrom_Percent = QStringLiteral("Start from %s");
  Main.gbTimeRange = QStringLiteral("Range");
  Main.chTimeStart = QStringLiteral("Start time offset:");
  Main.chTimeEnd = QStringLiteral("End time offset:");
  Main.lblTimeH = QStringLiteral("Hours:");
  Main.lblTimeM = QStringLiteral("Min.:");
  Main.lblTimeS = QStringLiteral("Sec.:");
  Main.lblTimeMs = QStringLiteral("Millisec.:");
  Main.tsFiles = QStringLiteral("Files");
  Main.tsCue = QStringLiteral("CUE Sheet");
  Main.actOpenCue = QStringLiteral("Open CUE sheet...");
  Main.lblBitrateMode = QStringLiteral("Bitrate mode:");
  Main.lblLamePreset = QStringLiteral("LAME preset:");
  Main.actConvertCue = QStringLiteral("Convert selected tracks...");
  Main.actEditCueTrack = QStringLiteral("Edit selected CUE sheet track...");
  Main.lblCueFile = QStringLiteral("CUE file:");
  Main.edCueDiscInfo_AudioFile = QStringLiteral("Audio file:");
  Main.edCueDiscInfo_Performer = QStringLiteral("Performer:");
  Main.edCueDiscInfo_Title = QStringLiteral("Title");
  Main.edCueDiscInfo_Songwriter = QStringLiteral("Songwriter:");
  Main.edCueDiscInfo_Genre = QStringLiteral("Genre:");
  Main.edCueDiscInfo_Date = QStringLiteral("Date:");
  Main.edCueDiscInfo_DiscID = QStringLiteral("Disc ID:");
  Main.edCueDiscInfo_Comment = QStringLiteral("Comment:");
  Main.lblCueDiscInfo_Tracks = QStringLiteral("Tracks:");
  Main.lblCueDiscInfo_Duration = QStringLiteral("Duration:");
  Main.lvCueColumn_No = QStringLiteral("No");
  Main.lvCueColumn_Title = QStringLiteral("Title");
  Main.lvCueColumn_Performer = QStringLiteral("Performer");
  Main.lvCueColumn_Start = QStringLiteral("Start");
  Main.lvCueColumn_End = QStringLiteral("End");
  Main.lvCueColumn_Duration = QStringLiteral("Duration");
  Main.lvCueColumn_AudioFile = QStringLiteral("Audio file");
  Main.chCueSaveM3u = QStringLiteral("Save M3U list");
  Main.lblCueFileMask = QStringLiteral("File mask:");
  Main.btnCueFileNamesPreview = QStringLiteral("Preview...");
  Main.winFileNames = QStringLiteral("File names");
  Main.gbCueDiscInfo = QStringLiteral("Disc info");
  Main.dlgOpenCue_Filter = QStringLiteral("CUE sheets");
  Errors.Caption = QStringLiteral("Errors");
  Errors.actClose = QStringLiteral("Close");
  Errors.actSaveLog = QStringLiteral("Save log...");
  Errors.actClearLog = QStringLiteral("Clear log");
  Errors.dlgSaveLogFilter = QStringLiteral("Log file");
  FileInfo.Caption = QStringLiteral("Video file properties");
  FileInfo.lblDataStreams = QStringLiteral("Data streams:");
  FileInfo.ColumnTitle_Stream = QStringLiteral("Stream");
  FileInfo.ColumnTitle_Details = QStringLiteral("Details");
  FileInfo.gbGeneralInfo = QStringLiteral("General info");
  FileInfo.lblFileSize = QStringLiteral("File size:");
  FileInfo.lblDuration = QStringLiteral("Duration:");
  FileInfo.lblFileName = QStringLiteral("File name:");
  FileInfo.lblDirectory = QStringLiteral("Directory:");
  FileInfo.lblOverallBitrate = QStringLiteral("Overall bitrate:");
  FileInfo.lblFormat = QStringLiteral("Format:");
  FileInfo.lblNumberOfDataStreams = QStringLiteral("Number of all data streams:");
  FileInfo.lblNumberOfAudioStreams = QStringLiteral("Number of audio streams:");
  FileInfo.lblEncodedApplication = QStringLiteral("Encoded application:");
  FileInfo.gbAudioStream = QStringLiteral("Audio stream");
  FileInfo.lblAudioCodec = QStringLiteral("Audio codec:");
  FileInfo.lblAudioProfile = QStringLiteral("Profile:");
  FileInfo.lblAudioBitrate = QStringLiteral("Bitrate:");
  FileInfo.lblChannels = QStringLiteral("Channels:");
  FileInfo.lblSamplingRate = QStringLiteral("Sampling rate:");
  FileInfo.lblBitsPerSample = QStringLiteral("Bits per sample:");
  FileInfo.lblAudioFrames = QStringLiteral("Samples:");
  FileInfo.lblAudioLanguage = QStringLiteral("Language:");
  FileInfo.lblAudioStreamSize = QStringLiteral("Stream size:");
  FileInfo.lblAudioEncodedLibrary = QStringLiteral("Encoded library:");
  FileInfo.lblAudioStreamIndex = QStringLiteral("Stream index:");
  FileInfo.actClose = QStringLiteral("Close");
  FileInfo.actSave = QStringLiteral("Save...");
  FileInfo.dlgSaveFilter = QStringLiteral("Text files (*.TXT)");
  FileInfo.Report_Info = QStringLiteral("%s - Video file information report");
  FileInfo.Report_File = QStringLiteral("File:");
  FileInfo.Report_GeneralInfo = QStringLiteral("GENERAL INFO");
  FileInfo.Report_FirstAudioStream = QStringLiteral("FIRST AUDIO STREAM");
  FileInfo.Report_AudioStream = QStringLiteral("AUDIO STREAM");
  FileInfo.Report_DataStreams = QStringLiteral("DATA STREAMS:");
  FileInfo.Report_DataStream = QStringLiteral("DATA STREAM");
  Options.Caption = QStringLiteral("Options");
  Options.gbShortcuts = QStringLiteral("Shortcuts");
  Options.chShortcutDesktop = QStringLiteral("On the Desktop");
  Options.chShortcutStartMenu = QStringLiteral("In the Start Menu");
  Options.gbLanguage = QStringLiteral("Language");
  Options.lblVisualStyle = QStringLiteral("Visual style:");
  Options.chGridLines = QStringLiteral("Grid lines");
  About.Caption = QStringLiteral("About");
  About.Donation = QStringLiteral("DONATION");
  Progress.Caption = QStringLiteral("Conversion");
  Progress.lblEncoderOutput = QStringLiteral("Encoder output:");
  Progress.lblStatus = QStringLiteral("Status:");
  Progress.lblInputFile = QStringLiteral("Input file:");
  Progress.lblOutputFile = QStringLiteral("Output file:");
  Progress.lblProgress = QStringLiteral("Progress:");
  Progress.btnAbort = QStringLiteral("Abort");
  Progress.chHideEncoderOutput = QStringLiteral("Don't show encoder output");
  Progress.ConvertingFile = QStringLiteral("Converting file:");
  Progress.Conversion_Pass = QStringLiteral("pass");
  Progress.Conversion_Speed = QStringLiteral("Speed:");
  Progress.Conversion_FramesPerSecond = QStringLiteral("frames/sec");
  Progress.Conversion_Frame = QStringLiteral("Frame:");
  Progress.Conversion_Complete = QStringLiteral("Complete:");
  Progress.chCloseAfterConversion = QStringLiteral("Close after conversion");
  Progress.lblTime = QStringLiteral("Time:");
  Progress.lblSize = QStringLiteral("Size:");
  Progress.lblBitrate = QStringLiteral("Bitrate:");
  CueTracks.Caption = QStringLiteral("Edit CUE track");
  CueTracks.edTrackNo = QStringLiteral("Track No:");
  CueTracks.edTitle = QStringLiteral("Title:");
  CueTracks.edPerformer = QStringLiteral("Performer:");
  CueTracks.edAudioFile = QStringLiteral("Audio file:");
  CueTracks.edStartPos = QStringLiteral("Start pos.:");
  CueTracks.edDuration = QStringLiteral("Duration:");
  CueTracks.btnSave = QStringLiteral("Save");
  Main.InputProblem = QStringLiteral("\"%s\": %s");
  Main.FileNotFound = QStringLiteral("the file does not exist.");
  Main.FileIsFolder = QStringLiteral("this is a folder, not a file.");
  Main.FileNotRegular = QStringLiteral(
      "this is not a regular file (a named pipe, a device or a socket); Velmora reads regular "
      "files only.");
  Main.FileNameNotUtf8 = QStringLiteral(
      "the name is not valid UTF-8 and Velmora cannot open a file of this name; rename it.");
  Main.FileEmpty = QStringLiteral("the file is empty.");
  Main.FileTooLarge =
      QStringLiteral("the file is larger than %s: too large for a CUE sheet or a file list.");
  Main.FileNotText = QStringLiteral("this is not a text file.");
  Main.FileUnreadable = QStringLiteral("the file cannot be read (%s).");
  Main.FileNotAccepted = QStringLiteral("files of this type are not accepted by the list.");
  Main.UnknownSwitch =
      QStringLiteral("no such file, nor a switch Velmora knows (velmora --help lists them).");
  Main.CueSheetNoTracks = QStringLiteral("the file lists no tracks: it is not a CUE sheet.");
  Main.ListedIn = QStringLiteral("(listed in \"%s\")");
  Main.InputsNotAdded = QStringLiteral("These files were not added:");
  Main.AndMore = QStringLiteral("... and %s more.");
  Main.NothingToConvert = QStringLiteral("Nothing to convert: no entry is checked.");
  Main.CommandLineHelp = QStringLiteral(
      "Usage: velmora [switches] [files...]\n"
      "\n"
      "Converts Monkey's Audio (APE) files and CUE sheet disc images to MP3 or WAV with ffmpeg.\n"
      "Files named on the command line are added to the list; .lst files are loaded as file\n"
      "lists; a .cue file opens the CUE sheet, whose tracks are then converted.\n"
      "\n"
      "Switches (names in any case; values lose their double quotes):\n"
      "  -AUTOCONVERT          convert the checked entries at once\n"
      "  -AUTOCLOSE            end the program after the run; settings are not saved\n"
      "  -SILENT[=0|1|2]       1: no progress window; 2: also no error window\n"
      "  -OVERWRITE=RENAME|OVERWRITE|SKIP   what to do when an output file exists\n"
      "  -OUTDIR=folder        output folder of an unattended run\n"
      "  -OUTFILE=name         output file name of an unattended run\n"
      "  -PROFILE=name         load an encoder profile (DEFAULT: the default settings)\n"
      "  -FFMPEG=path          use this ffmpeg\n"
      "  -FFPLAY=path          use this ffplay\n"
      "  -MEDIAINFO=path       use this MediaInfo library\n"
      "  -TOOLS=folder         use the tools found in this folder\n"
      "  --help                show this text and exit\n"
      "  --version             show the version and exit\n"
      "\n"
      "Exit status of an unattended run (-AUTOCONVERT -AUTOCLOSE): 0 every entry converted,\n"
      "skipped or renamed; 1 an entry failed, the run was aborted, or a named file was not\n"
      "usable; 2 the run could not start (nothing to convert, no ffmpeg) or, without a\n"
      "display, would have left the program open.");
  LanguageName = QStringLiteral("English");
}
