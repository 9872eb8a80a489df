/*
 * Keeps the interface texts in one table, where a line ties a section and key of a language file
 * to a string field of TAppStrings, its English text and a flag that lets the file set it. SetEN
 * walks the table to write the English texts; LoadFromFile has ParseLangFile turn a file into
 * nested lookups, then walks the same table for matching entries. A field without an entry keeps
 * its value, so SetEN has to run before LoadFromFile where English is to fill the gaps.
 * CurrentAppStrings hands out the object AppStrings points to, or a default one while that is
 * null.
 */
#include "ui/AppStrings.h"

#include <QFile>
#include <QFileInfo>

#include "util/TextFiles.h"

// Null until other code points it at an object; the functions here neither assign nor delete it,
// so ownership lies with whoever sets it. Reading through CurrentAppStrings() avoids a null
// dereference before that moment.
TAppStrings *AppStrings = nullptr;

namespace {

// Sections of the language file, one per record. The CUE track editor's is singular.
constexpr const char *Sec_Main = "MAIN";
// The LANG_TEXT macros paste Sec_ and the record's name together, so a constant must be called
// Sec_ plus the exact name of the member of TAppStrings it serves; a record without such a
// constant does not compile. The letter case of the text is free, because both the parser and the
// lookup turn section names into upper case.
constexpr const char *Sec_Errors = "Errors";
constexpr const char *Sec_FileInfo = "FileInfo";
constexpr const char *Sec_Options = "Options";
constexpr const char *Sec_About = "About";
constexpr const char *Sec_Progress = "Progress";
// The constant's name follows the record, CueTracks, while its text follows the heading in the
// language files. When the record is renamed, only the constant's name may change with it: a
// changed text would no longer match [CueTrack], and the whole track editor would silently keep
// the texts it had before loading.
constexpr const char *Sec_CueTracks = "CueTrack";

// Builds one table entry from a record, a field and its English text. LANG_TEXT(CueTracks,
// btnSave, "&Save") gives the section "CueTrack", the key "btnSave", a function that returns a
// reference to s.CueTracks.btnSave, the text "&Save" and true for Read. The key is the field's
// name turned into a string, so renaming a field also renames its key: entries under the old name
// in the language files are then ignored without a message. The function captures nothing and
// takes the object as its argument, so one table serves every TAppStrings object.
#define LANG_TEXT(rec, field, english)                                                        \
  TAppStringKey {                                                                             \
    Sec_##rec, #field, [](TAppStrings &s) -> QString & { return s.rec.field; }, english, true \
  }
// Same entry with Read set to false, which makes LoadFromFile pass over it. UAuto therefore stays
// "AUTO" after SetEN even if a language file has a UAuto line: the line is parsed but not copied.
// ExtractAudioStream has a null English text as well, so SetEN skips it too and neither function
// writes that field.
#define LANG_TEXT_NOT_READ(rec, field, english)                                                \
  TAppStringKey {                                                                              \
    Sec_##rec, #field, [](TAppStrings &s) -> QString & { return s.rec.field; }, english, false \
  }

// A new text: a field at the end of its record in AppStrings.h, one line here at the end of
// its record's block, and the key in every file of resources/lang.
const TAppStringKey kKeys[] = {
    // Main
    LANG_TEXT(Main, Auto, "Auto"),
    LANG_TEXT_NOT_READ(Main, UAuto, "AUTO"),
    LANG_TEXT(Main, actShowCmdLine, "Show / hide FFmpeg &command-line parameters..."),
    LANG_TEXT(Main, cbProfile_TheLastSessionSettings, "The last session settings"),
    LANG_TEXT(Main, cbProfile_DefaultSettings, "Encoder default settings"),
    LANG_TEXT(Main, cpProfile, "Profile"),
    LANG_TEXT(Main, mnuView, "View"),
    LANG_TEXT(Main, dlgSaveProfile_Filter, "Ini files (*.INI)"),
    LANG_TEXT(Main, dlgOpenProfile_Filter, "Ini files (*.INI)"),
    LANG_TEXT(Main, dlgSaveFileList_Filter, "File list (*.LST)"),
    LANG_TEXT(Main, dlgOpenFileList_Filter, "File list (*.LST)"),
    LANG_TEXT(Main, dlgSaveBAT_Filter, "Shell scripts (*.sh)"),
    LANG_TEXT(Main, dlgOpen_Filter1, "APE audio files"),
    LANG_TEXT(Main, Custom, "Custom"),
    LANG_TEXT(Main, mnuFile, "&File"),
    LANG_TEXT(Main, mnuFileList, "File &list"),
    LANG_TEXT(Main, mnuEncoder, "&Encoder"),
    LANG_TEXT(Main, mnuHelp, "&Help"),
    LANG_TEXT(Main, mnuLinks, "Links"),
    LANG_TEXT(Main, lvColumn_No, "No"),
    LANG_TEXT(Main, lvColumn_File, "Video file"),
    LANG_TEXT(Main, lvColumn_Directory, "Directory"),
    LANG_TEXT(Main, lvColumn_Size, "Size"),
    LANG_TEXT(Main, lvColumn_Status, "Status"),
    LANG_TEXT(Main, actConvert, "&Convert checked files..."),
    LANG_TEXT(Main, actExit, "E&xit"),
    LANG_TEXT(Main, actLoadProfile, "&Load encoder settings..."),
    LANG_TEXT(Main, actSaveProfile, "&Save encoder settings..."),
    LANG_TEXT(Main, actAddFiles, "&Add files to list..."),
    LANG_TEXT(Main, actAddFolder, "Add f&older..."),
    LANG_TEXT(Main, actRemoveChecked, "&Remove checked files from list"),
    LANG_TEXT(Main, actMinimizeToTray, "&Minimize to system tray"),
    LANG_TEXT(Main, actShowMainWindow, "Show main window"),
    LANG_TEXT(Main, actLoadFileList, "&Load file list..."),
    LANG_TEXT(Main, actSaveFileList, "&Save file list..."),
    LANG_TEXT(Main, actCheckAll, "C&heck all"),
    LANG_TEXT(Main, actInvertSelection, "&Invert selection"),
    LANG_TEXT(Main, actGoToHomePage, "&Home page"),
    LANG_TEXT(Main, actAbout, "&About..."),
    LANG_TEXT(Main, actShowOptions, "Op&tions..."),
    LANG_TEXT(Main, actBrowseOutDir, "&Browse..."),
    LANG_TEXT(Main, actExploreOutDir, "Explore..."),
    LANG_TEXT(Main, actSaveBAT, "&Save BAT file..."),
    LANG_TEXT(Main, actSetDefaultEncoderSettings, "&Default encoder settings"),
    LANG_TEXT(Main, actShowHideFormErrors, "Show / hide &error log"),
    LANG_TEXT(Main, actShowHideFileInfo, "Show / hide video file &properties"),
    LANG_TEXT(Main, actShowProgressWindow, "Show pro&gress window"),
    LANG_TEXT(Main, lblIfOutputExists, "If output file exists:"),
    LANG_TEXT(Main, lblAfterConversion, "After conversion:"),
    LANG_TEXT(Main, gbOutputDir, "Output directory"),
    LANG_TEXT(Main, rbOutDirIsInDir, "Output directory = Input directory"),
    LANG_TEXT(Main, cbAfterConversion_DoNothing, "Do nothing"),
    LANG_TEXT(Main, cbAfterConversion_CloseApplication, "Close application"),
    LANG_TEXT(Main, cbAfterConversion_CloseWindows, "Close Windows"),
    LANG_TEXT(Main, cbOutputExists_Rename, "Rename file"),
    LANG_TEXT(Main, cbOutputExists_Overwrite, "Overwrite it"),
    LANG_TEXT(Main, cbOutputExists_Skip, "Skip file"),
    LANG_TEXT(Main, cpOutput, "Output"),
    LANG_TEXT(Main, cpVideo, "Video settings"),
    LANG_TEXT(Main, cpAudio, "Audio settings"),
    LANG_TEXT(Main, cpAdditional, "Additional settings"),
    LANG_TEXT(Main, lblOutputFormat, "Output format:"),
    LANG_TEXT(Main, lblAudioSampling, "Sampling freq.:"),
    LANG_TEXT(Main, lblAudioChannels, "Channels:"),
    LANG_TEXT(Main, lblAudioBitrate, "Bitrate:"),
    LANG_TEXT(Main, btnAdd, "&Add files"),
    LANG_TEXT(Main, btnAddFolder, "Add f&older"),
    LANG_TEXT(Main, btnOpenCue, "C&UE Sheet"),
    LANG_TEXT(Main, btnRemove, "&Remove"),
    LANG_TEXT(Main, btnConvert, "&CONVERT"),
    LANG_TEXT(Main, btnOptions, "Options"),
    LANG_TEXT(Main, btnHomePage, "Home &page"),
    LANG_TEXT(Main, btnAbout, "About"),
    LANG_TEXT(Main, btnFileInfo, "File i&nfo"),
    LANG_TEXT(Main, lblAudioVolume, "Volume:"),
    LANG_TEXT(Main, gbFFmpegParams, "Additional FFmpeg command-line parameters:"),
    LANG_TEXT(Main, actExploreDirectory, "Open &directory \"%s\""),
    LANG_TEXT(Main, Error, "Error"),
    LANG_TEXT(Main, Errors, "Errors"),
    LANG_TEXT(Main, Abort, "Abort"),
    LANG_TEXT(Main, Aborted, "Aborted"),
    LANG_TEXT(Main, Close, "Close"),
    LANG_TEXT(Main, CantCreateDirectory, "Couldn't create directory \"%s\" !"),
    LANG_TEXT(Main, Converting, "Converting"),
    LANG_TEXT(Main, Done, "Done"),
    LANG_TEXT(Main, OK_Renamed, "OK - Renamed"),
    LANG_TEXT(Main, Skipped, "Skipped"),
    LANG_TEXT(Main, OK_Overwritten, "OK - Overwritten"),
    LANG_TEXT(Main, PleaseWait, "Please wait..."),
    LANG_TEXT(Main, Ready, "Ready"),
    LANG_TEXT(Main, AudioBitrateMustBeInteger,
              "Audio bitrate: %s\\nBitrate must be an integer value!"),
    LANG_TEXT(Main, AudioSamplingMustBeInteger,
              "Audio sampling frequency: %s\\nFrequency must be an integer value!"),
    LANG_TEXT(Main, CommandLineInfo, "FFmpeg command-line parameters"),
    LANG_TEXT(
        Main, FFmpegNotExists,
        "Could not find FFmpeg encoder!\\n\\nRemember to extract ALL files from the original ZIP "
        "archive (%s). Especially tools directory and all EXE and DLL files.\\n\\nYou can "
        "download the latest version of %s from https://velmora.app."),
    LANG_TEXT(Main, gbAudioTrackNo, "Audio track to convert"),
    LANG_TEXT(Main, FirstAudioTrack, "(first audio track)"),
    LANG_TEXT(Main, AudioLanguageUndefined, "(undefined)"),
    LANG_TEXT(Main, AudioLanguage, "Language:"),
    LANG_TEXT(Main, AudioChannels, "Channels:"),
    LANG_TEXT(Main, Play, "&Play"),
    LANG_TEXT(Main, StartFrom_Percent, "Start from %s"),
    LANG_TEXT(Main, gbTimeRange, "Range"),
    LANG_TEXT(Main, chTimeStart, "Start time offset:"),
    LANG_TEXT(Main, chTimeEnd, "End time offset:"),
    LANG_TEXT(Main, lblTimeH, "Hours:"),
    LANG_TEXT(Main, lblTimeM, "Min.:"),
    LANG_TEXT(Main, lblTimeS, "Sec.:"),
    LANG_TEXT(Main, lblTimeMs, "Millisec.:"),
    LANG_TEXT(Main, tsFiles, "Files"),
    LANG_TEXT(Main, tsCue, "CUE Sheet"),
    LANG_TEXT(Main, actOpenCue, "O&pen CUE sheet..."),
    LANG_TEXT(Main, lblBitrateMode, "Bitrate mode:"),
    LANG_TEXT(Main, lblLamePreset, "LAME preset:"),
    LANG_TEXT(Main, actConvertCue, "&Convert selected tracks..."),
    LANG_TEXT(Main, actEditCueTrack, "&Edit selected CUE sheet track..."),
    LANG_TEXT(Main, lblCueFile, "CUE file:"),
    LANG_TEXT(Main, edCueDiscInfo_AudioFile, "Audio file:"),
    LANG_TEXT(Main, edCueDiscInfo_Performer, "Performer:"),
    LANG_TEXT(Main, edCueDiscInfo_Title, "Title"),
    LANG_TEXT(Main, edCueDiscInfo_Songwriter, "Songwriter:"),
    LANG_TEXT(Main, edCueDiscInfo_Genre, "Genre:"),
    LANG_TEXT(Main, edCueDiscInfo_Date, "Date:"),
    LANG_TEXT(Main, edCueDiscInfo_DiscID, "Disc ID:"),
    LANG_TEXT(Main, edCueDiscInfo_Comment, "Comment:"),
    LANG_TEXT(Main, lblCueDiscInfo_Tracks, "Tracks:"),
    LANG_TEXT(Main, lblCueDiscInfo_Duration, "Duration:"),
    LANG_TEXT(Main, lvCueColumn_No, "No"),
    LANG_TEXT(Main, lvCueColumn_Title, "Title"),
    LANG_TEXT(Main, lvCueColumn_Performer, "Performer"),
    LANG_TEXT(Main, lvCueColumn_Start, "Start"),
    LANG_TEXT(Main, lvCueColumn_End, "End"),
    LANG_TEXT(Main, lvCueColumn_Duration, "Duration"),
    LANG_TEXT(Main, lvCueColumn_AudioFile, "Audio file"),
    LANG_TEXT(Main, chCueSaveM3u, "Save &M3U list"),
    LANG_TEXT(Main, lblCueFileMask, "File mas&k:"),
    LANG_TEXT(Main, btnCueFileNamesPreview, "Pre&view..."),
    LANG_TEXT(Main, winFileNames, "File names"),
    LANG_TEXT(Main, gbCueDiscInfo, "Disc info"),
    LANG_TEXT(Main, dlgOpenCue_Filter, "CUE sheets"),
    LANG_TEXT_NOT_READ(Main, ExtractAudioStream, nullptr),  // no English text either
    LANG_TEXT(Main, actLoadSelectedProfile, "<-- Loa&d"),
    LANG_TEXT(Main, popTi_ShowHideMainWindow, "Show/hide main window"),
    LANG_TEXT(Main, lblAudioKbps, "kbit/s"),
    LANG_TEXT(Main, lblAudioHz, "Hz"),
    LANG_TEXT(Main, btnInfoAudioBitrates, "&Info"),
    LANG_TEXT(Main, ProfileNotFound, "Encoder profile \"%s\" not found."),
    LANG_TEXT(Main, CannotWriteFile, "Cannot write file \"%s\"."),
    LANG_TEXT(Main, lblCueEncoding, "Text encoding:"),
    LANG_TEXT(Main, CueEncoding_Auto, "Automatic"),
    LANG_TEXT(Main, CueAudioFileTaken, "\"%s\" does not exist: \"%s\" is used in its place."),
    LANG_TEXT(Main, CueSheetEmbedded, "The CUE sheet is the one stored in this audio file."),
    LANG_TEXT(Main, CueNoEmbeddedSheet, "%s holds no CUE sheet."),
    LANG_TEXT(Main, dlgOpenCue_FilterImages, "Audio files with a CUE sheet inside"),
    LANG_TEXT(Main, CueTrackProblem, "Track %s: %s"),
    LANG_TEXT(Main, CueProblem_NoIndex,
              "it has no INDEX line, so it has no place in the audio file."),
    LANG_TEXT(Main, CueProblem_BadTime,
              "\"INDEX %s\" is not a valid time (mm:ss:ff in whole numbers, seconds below 60, "
              "frames below 75)."),
    LANG_TEXT(Main, CueProblem_IndexOrder, "\"INDEX %s\" lies before the INDEX line above it."),
    LANG_TEXT(Main, CueProblem_StartOrder,
              "it starts at %s, before the track above it (%s): the times are out of order."),
    LANG_TEXT(Main, CueProblem_PastEnd,
              "it starts at %s, at or after the end of its audio file (%s)."),
    LANG_TEXT(Main, CueProblem_Empty,
              "it starts at %s and the next track at %s: no audio is left for it."),
    LANG_TEXT(Main, InputProblem, "\"%s\": %s"),
    LANG_TEXT(Main, FileNotFound, "the file does not exist."),
    LANG_TEXT(Main, FileIsFolder, "this is a folder, not a file."),
    LANG_TEXT(Main, FileNotRegular,
              "this is not a regular file (a named pipe, a device or a socket); Velmora reads "
              "regular files only."),
    LANG_TEXT(
        Main, FileNameNotUtf8,
        "the name is not valid UTF-8 and Velmora cannot open a file of this name; rename it."),
    LANG_TEXT(Main, FileEmpty, "the file is empty."),
    LANG_TEXT(Main, FileTooLarge,
              "the file is larger than %s: too large for a CUE sheet or a file list."),
    LANG_TEXT(Main, FileNotText, "this is not a text file."),
    LANG_TEXT(Main, FileUnreadable, "the file cannot be read (%s)."),
    LANG_TEXT(Main, FileNotAccepted, "files of this type are not accepted by the list."),
    LANG_TEXT(Main, UnknownSwitch,
              "no such file, nor a switch Velmora knows (velmora --help lists them)."),
    LANG_TEXT(Main, CueSheetNoTracks, "the file lists no tracks: it is not a CUE sheet."),
    LANG_TEXT(Main, CueSheetTooManyTracks,
              "the sheet lists more than %s tracks: it is not read (a disc holds 99)."),
    LANG_TEXT(Main, ListedIn, "(listed in \"%s\")"),
    LANG_TEXT(Main, InputsNotAdded, "These files were not added:"),
    LANG_TEXT(Main, AndMore, "... and %s more."),
    LANG_TEXT(Main, NothingToConvert, "Nothing to convert: no entry is checked."),
    LANG_TEXT(
        Main, CommandLineHelp,
        "Usage: velmora [switches] [files...]\\n"
        "\\n"
        "Converts Monkey's Audio (APE) files and CUE sheet disc images to MP3, WAV, FLAC, Opus or "
        "AAC "
        "with "
        "ffmpeg.\\n"
        "Files named on the command line are added to the list; .lst files are loaded as file\\n"
        "lists; a .cue file opens the CUE sheet, whose tracks are then converted.\\n"
        "\\n"
        "Switches (names in any case; values lose their double quotes):\\n"
        "  -AUTOCONVERT          convert the checked entries at once\\n"
        "  -AUTOCLOSE            end the program after the run; settings are not saved\\n"
        "  -SILENT[=0|1|2]       1: no progress window; 2: also no error window\\n"
        "  -OVERWRITE=RENAME|OVERWRITE|SKIP|UPDATE   what to do when an output file exists\\n"
        "                        (UPDATE: keep it when it is newer than its source and made\\n"
        "                        with the same settings, else convert again)\\n"
        "  -OUTDIR=folder        output folder of an unattended run\\n"
        "  -OUTFILE=name         output file name of an unattended run\\n"
        "  -PROFILE=name         load an encoder profile (DEFAULT: the default settings)\\n"
        "  -REPLAYGAIN=OFF|TRACK|ALBUM   write ReplayGain values (track, or track and album)\\n"
        "  -CUE                  named audio files are disc images that carry their CUE sheet\\n"
        "  -VERIFY[=ON|OFF|AR|STOP,...]   a CUE split proves every track against the image and\\n"
        "                        compares the image with its rip log (ON; OFF: neither);\\n"
        "                        AR: also with AccurateRip (network); STOP: stop on a rip-log "
        "mismatch\\n"
        "  -FFMPEG=path          use this ffmpeg\\n"
        "  -FFPLAY=path          use this ffplay\\n"
        "  -MEDIAINFO=path       use this MediaInfo library\\n"
        "  -TOOLS=folder         use the tools found in this folder\\n"
        "  -PARALLEL=N           N conversions at the same time (AUTO: one per usable CPU)\\n"
        "  -SLICE=i/n            convert only the albums that fall to slice i of n\\n"
        "  -PLAN[=file]          write the run's jobs as JSON Lines; nothing is converted\\n"
        "  -REPORT=file          write one JSON line per finished job (-: standard output)\\n"
        "  --help                show this text and exit\\n"
        "  --version             show the version and exit\\n"
        "\\n"
        "Exit status of an unattended run (-AUTOCONVERT -AUTOCLOSE): 0 every entry converted,\\n"
        "skipped or renamed; 1 an entry failed, the run was aborted, or a named file was not\\n"
        "usable; 2 the run could not start (nothing to convert, no ffmpeg) or, without a\\n"
        "display, would have left the program open; 129, 130, 143 ended by SIGHUP, SIGINT,\\n"
        "SIGTERM."),
    LANG_TEXT(Main, CoverArtTooLarge,
              "The picture \"%s\" is larger than 16 MB (16 777 216 bytes) and was left out of the "
              "tag of \"%s\"."),
    LANG_TEXT(Main, ReasonWriteError, "the output file could not be written"),
    LANG_TEXT(Main, ReasonNoAudio, "the output file holds no audio"),
    LANG_TEXT(Main, ReasonDecodeErrors, "the source has decoding errors"),
    LANG_TEXT(Main, ReasonShortOutput, "only %s of %s could be decoded"),
    LANG_TEXT(Main, ReasonTagNotWritten, "the tag could not be written"),
    LANG_TEXT(Main, ReasonCannotPlaceOutput, "the output file could not be given its name"),
    LANG_TEXT(Main, VerifyCannotStart, "ffmpeg could not be started to check \"%s\": %s"),
    LANG_TEXT(Main, VerifyDecodeFailed, "\"%s\" could not be decoded: %s"),
    LANG_TEXT(Main, VerifyNoAudio, "\"%s\" holds no audio"),
    LANG_TEXT(Main, VerifyAborted, "the check of \"%s\" was aborted"),
    LANG_TEXT(Main, TagFormatNotSupported, "this output format takes no TagLib tag"),
    LANG_TEXT(Main, TagFileMissing, "the file to tag does not exist"),
    LANG_TEXT(Main, TagFileNotWritable, "the file cannot be written (%s)"),
    LANG_TEXT(Main, TagNoTemporaryFile, "no temporary file can be made in the folder %s (%s)"),
    LANG_TEXT(Main, TagCopyFailed, "the file could not be copied for tagging (%s)"),
    LANG_TEXT(Main, TagFileNotReadable, "TagLib does not read the file as %s"),
    LANG_TEXT(Main, TagSaveFailed, "TagLib could not save the tag"),
    LANG_TEXT(Main, TagTooLarge, "the tag is larger than a FLAC metadata block can hold (16 MB)"),
    LANG_TEXT(Main, TagReplaceFailed, "the tagged copy could not replace the file (%s)"),
    LANG_TEXT(Main, PcmStreamNotWav, "the measured stream is not a WAV stream"),
    LANG_TEXT(Main, PcmStreamSampleFormat,
              "the measured stream holds samples of a format that is not measured"),
    LANG_TEXT(Main, PcmStreamCannotMeasure, "audio with %s channels at %s Hz cannot be measured"),
    LANG_TEXT(Main, PcmStreamCut, "the measured stream ended early"),
    LANG_TEXT(Main, lblCueGaps, "Gaps:"),
    LANG_TEXT(Main, CueGaps_LeaveOut, "Leave out"),
    LANG_TEXT(Main, CueGaps_Append, "Append to the previous track"),
    LANG_TEXT(Main, CueGaps_StartOfTrack, "Put at the start of the track"),
    LANG_TEXT(Main, CueGaps_Hint, "The audio between a track's INDEX 00 and INDEX 01 (its pregap)"),
    LANG_TEXT(Main, chCueHiddenTrack, "Extract hidden track one audio as track 0"),
    LANG_TEXT(Main, CueHiddenTrackTitle, "Hidden track"),
    LANG_TEXT(Main, QuitWhileConverting, "A conversion is running. Abort it and quit?"),
    LANG_TEXT(Main, CueAudioFileMissing, "The audio file \"%s\" does not exist."),
    LANG_TEXT(Main, ReasonPartialKeptAs,
              "%s; what could be decoded was saved as \"%s\", the file that was there is kept"),
    LANG_TEXT(Main, lblFlacCompression, "Compression level:"),
    LANG_TEXT(Main, lblOpusBitrate, "Opus bit rate:"),
    LANG_TEXT(Main, lblAacBitrate, "AAC bit rate:"),
    LANG_TEXT(Main, lblReplayGain, "Add ReplayGain:"),
    LANG_TEXT(Main, cbReplayGain_Off, "Off"),
    LANG_TEXT(Main, cbReplayGain_Track, "Track"),
    LANG_TEXT(Main, cbReplayGain_Album, "Track and album"),
    LANG_TEXT(Main, OpusRateMended,
              "Opus is coded at 48 kHz only: the sampling rate %s Hz of the settings was replaced "
              "by 48000 Hz."),
    LANG_TEXT(
        Main, LoudnessNotMeasured,
        "The loudness of \"%s\" could not be measured (%s): the file has no ReplayGain values."),
    LANG_TEXT(Main, AlbumGainPartial,
              "The album values of \"%s\" were computed over the tracks that were made only (%s)."),
    LANG_TEXT(Main, AlbumGainNone,
              "\"%s\" has no album values: none of its tracks could be measured."),
    LANG_TEXT(Main, SwitchTakesNoValue,
              "the switch %s takes no value: write it alone (velmora --help lists the switches)."),
    LANG_TEXT(Main, SwitchNeedsValue,
              "the switch %s needs a value: write %s=... (velmora --help lists the switches)."),
    LANG_TEXT(Main, SwitchValues, "the switch %s takes one of these values: %s."),
    LANG_TEXT(Main, CauseNoSpace, "no space left on the device"),
    LANG_TEXT(Main, CauseReadOnlyFolder, "the folder is read-only"),
    LANG_TEXT(Main, ApeTagNotUtf8,
              "The APEv2 tag of \"%s\" holds texts that are not UTF-8: they were read in the "
              "code page %s."),
    LANG_TEXT(Main, ReasonNoAudioReported, "ffmpeg reported no audio written"),
    LANG_TEXT(Main, CoverNotAFile,
              "The picture \"%s\" is not a regular file (a named pipe, a device or a link to one) "
              "and was left out of the tag of \"%s\"."),
    LANG_TEXT(Main, SettingsFileNotUsed,
              "The settings file \"%s\" is not read, and not written when Velmora ends: %s"),
    LANG_TEXT(Main, FileLargerThan, "the file is larger than %s."),
    LANG_TEXT(Main, StatusError, "Error: %s"),
    LANG_TEXT(Main, ReasonInputNotReadable, "the input file cannot be read (no permission)"),
    LANG_TEXT(Main, ReasonInputNotAudio, "not a valid %s file"),
    LANG_TEXT(Main, ReasonInputNotAudioFile, "not an audio file ffmpeg can read"),
    LANG_TEXT(Main, ReasonInputNoAudio, "the input file holds no audio"),
    LANG_TEXT(Main, ReasonDiskFull, "the disk is full"),
    LANG_TEXT(Main, ReasonOutputNotWritable, "no permission to write into the output folder"),
    LANG_TEXT(Main, ReasonEncoderMissing, "this ffmpeg has no encoder for the output format"),
    LANG_TEXT(Main, ReasonFFmpegFailed, "ffmpeg failed (exit code %s)"),
    LANG_TEXT(Main, ReasonExitCode, "ffmpeg ended with exit code %s."),
    LANG_TEXT(Main, RunSummaryOpenFolder, "Open output folder"),
    LANG_TEXT(Main, RunSummaryShowErrors, "Show errors"),
    LANG_TEXT(Main, RunSummaryClose, "Hide this summary"),
    LANG_TEXT(Main, RunNotificationTitle, "Conversion finished"),
    LANG_TEXT(Main, actRemoveSelected, "Remove selected files from list"),
    LANG_TEXT(Main, RemoveCheckedQuestion, "No row is selected. Remove the %s checked files from the list?"),
    LANG_TEXT(Main, OutputExists, "The output file exists: %s"),
    LANG_TEXT(Main, OutputExistsRename, "It stays; the new output will be named %s."),
    LANG_TEXT(Main, OutputExistsOverwrite, "It will be replaced."),
    LANG_TEXT(Main, OutputExistsSkip, "The row will be skipped."),
    LANG_TEXT(Main, OutputExistsMark, "(exists)"),
    LANG_TEXT(Main, CueProbing, "Reading the audio file..."),
    LANG_TEXT(Main, Verified, "verified"),
    LANG_TEXT(Main, ProofLengthDiffers, "length differs by %s samples"),
    LANG_TEXT(Main, ProofSamplesDiffer, "the samples differ from the image"),
    LANG_TEXT(Main, ProofTimesTyped, "its times were typed by hand"),
    LANG_TEXT(Main, ProofImageShort, "the image ends before the track does"),
    LANG_TEXT(Main, ProofCannotRead, "the output could not be read (%s)"),
    LANG_TEXT(Main, ProofNoLameHeader, "the MP3 file has no LAME header that gives its length"),
    LANG_TEXT(Main, ProofNotMade, "\"%s\" was converted but not proved: %s"),
    LANG_TEXT(Main, LogNotRead, "The rip log \"%s\" was not read: %s"),
    LANG_TEXT(Main, LogCannotRead, "it cannot be read"),
    LANG_TEXT(Main, LogTooLarge, "it is larger than 4 MiB"),
    LANG_TEXT(Main, LogNotALog, "it is no EAC or XLD log in English"),
    LANG_TEXT(Main, LogHeader, "Rip log \"%s\" (%s):"),
    LANG_TEXT(Main, TrackNote, "Track %s: %s"),
    LANG_TEXT(Main, LogMatches, "matches the rip log"),
    LANG_TEXT(Main, LogDiffers, "differs from the rip log (image damaged or changed)"),
    LANG_TEXT(Main, LogNotInLog, "not in the rip log"),
    LANG_TEXT(Main, LogImageMatches, "The whole image matches the rip log."),
    LANG_TEXT(Main, LogImageDiffers,
              "The whole image differs from the rip log (damaged or changed)."),
    LANG_TEXT(Main, LogStopped,
              "The split was stopped before any track was placed: the image differs from its rip "
              "log \"%s\"."),
    LANG_TEXT(Main, DiscNotChecked,
              "The image was not compared with its rip log or AccurateRip: %s"),
    LANG_TEXT(Main, DiscNotCdAudio, "it is not CD audio (16-bit stereo at 44 100 Hz)"),
    LANG_TEXT(Main, DiscSeveralFiles, "its tracks play from several audio files"),
    LANG_TEXT(Main, DiscNoIndex01, "track %s has no INDEX 01"),
    LANG_TEXT(Main, DiscBackwards, "the times of track %s go backwards"),
    LANG_TEXT(Main, DiscDataTrack, "track %s is a data track"),
    LANG_TEXT(Main, DiscPartFrame, "the image is not a whole number of CD frames long"),
    LANG_TEXT(Main, ArNotChecked, "AccurateRip was not asked: %s"),
    LANG_TEXT(Main, ArHeader, "AccurateRip, disc %s:"),
    LANG_TEXT(Main, ArNote, "AccurateRip: %s"),
    LANG_TEXT(Main, ArAccurate, "accurate, confidence %s"),
    LANG_TEXT(Main, ArNotInDatabase, "not in the database"),
    LANG_TEXT(Main, ArDiffers, "differs"),
    LANG_TEXT(Main, ArTimedOut, "no answer in time"),
    LANG_TEXT(Main, ArOffline, "no network"),
    LANG_TEXT(Main, ArDamaged, "the answer is no database file"),
    LANG_TEXT(Main, ArFailed, "no answer (%s)"),
    LANG_TEXT(Main, chCueVerify, "Pro&ve the split"),
    LANG_TEXT(Main, chCueAccurateRip, "Look up &AccurateRip"),
    LANG_TEXT(Main, chCueStopOnMismatch, "Stop on a rip-&log mismatch"),
    LANG_TEXT(Main, lvCueColumn_Check, "Check"),
    LANG_TEXT(Main, cbOutputExists_Update, "Update if outdated"),
    LANG_TEXT(Main, SwitchParallelValue, "give a number of conversions from 1 to 64, or AUTO"),
    LANG_TEXT(Main, SwitchSliceValue, "give the slice as i/n, with i from 1 to n"),
    LANG_TEXT(Main, SwitchFileValue, "give a file name (- for standard output)"),
    LANG_TEXT(Main, ReasonOutputExists, "the output file exists"),
    LANG_TEXT(Main, ReasonUpToDate,
              "the output file is newer than its source and made with the same settings"),
    LANG_TEXT(Main, ReasonNoFreeName, "no free file name is left"),
    // Errors
    LANG_TEXT(Errors, Caption, "Errors"),
    LANG_TEXT(Errors, actClose, "Close"),
    LANG_TEXT(Errors, actSaveLog, "Save log..."),
    LANG_TEXT(Errors, actClearLog, "Clear log"),
    LANG_TEXT(Errors, dlgSaveLogFilter, "Log file"),
    LANG_TEXT(Errors, LogInputFile, "Input file:"),
    LANG_TEXT(Errors, LogOutputFile, "Output file:"),
    LANG_TEXT(Errors, RunHeading, "Conversion of %s"),
    // FileInfo
    LANG_TEXT(FileInfo, Caption, "Video file properties"),
    LANG_TEXT(FileInfo, lblDataStreams, "Data streams:"),
    LANG_TEXT(FileInfo, ColumnTitle_Stream, "Stream"),
    LANG_TEXT(FileInfo, ColumnTitle_Details, "Details"),
    LANG_TEXT(FileInfo, gbGeneralInfo, "General info"),
    LANG_TEXT(FileInfo, lblFileSize, "File size:"),
    LANG_TEXT(FileInfo, lblDuration, "Duration:"),
    LANG_TEXT(FileInfo, lblFileName, "File name:"),
    LANG_TEXT(FileInfo, lblDirectory, "Directory:"),
    LANG_TEXT(FileInfo, lblOverallBitrate, "Overall bitrate:"),
    LANG_TEXT(FileInfo, lblFormat, "Format:"),
    LANG_TEXT(FileInfo, lblNumberOfDataStreams, "Number of all data streams:"),
    LANG_TEXT(FileInfo, lblNumberOfAudioStreams, "Number of audio streams:"),
    LANG_TEXT(FileInfo, lblEncodedApplication, "Encoded application:"),
    LANG_TEXT(FileInfo, gbAudioStream, "Audio stream"),
    LANG_TEXT(FileInfo, lblAudioCodec, "Audio codec:"),
    LANG_TEXT(FileInfo, lblAudioProfile, "Profile:"),
    LANG_TEXT(FileInfo, lblAudioBitrate, "Bitrate:"),
    LANG_TEXT(FileInfo, lblChannels, "Channels:"),
    LANG_TEXT(FileInfo, lblSamplingRate, "Sampling rate:"),
    LANG_TEXT(FileInfo, lblBitsPerSample, "Bits per sample:"),
    LANG_TEXT(FileInfo, lblAudioFrames, "Samples:"),
    LANG_TEXT(FileInfo, lblAudioLanguage, "Language:"),
    LANG_TEXT(FileInfo, lblAudioStreamSize, "Stream size:"),
    LANG_TEXT(FileInfo, lblAudioEncodedLibrary, "Encoded library:"),
    LANG_TEXT(FileInfo, lblAudioStreamIndex, "Stream index:"),
    LANG_TEXT(FileInfo, actClose, "Close"),
    LANG_TEXT(FileInfo, actSave, "Save..."),
    LANG_TEXT(FileInfo, dlgSaveFilter, "Text files (*.TXT)"),
    LANG_TEXT(FileInfo, Report_Info, "%s - Video file information report"),
    LANG_TEXT(FileInfo, Report_File, "File:"),
    LANG_TEXT(FileInfo, Report_GeneralInfo, "GENERAL INFO"),
    LANG_TEXT(FileInfo, Report_FirstAudioStream, "FIRST AUDIO STREAM"),
    LANG_TEXT(FileInfo, Report_AudioStream, "AUDIO STREAM"),
    LANG_TEXT(FileInfo, Report_DataStreams, "DATA STREAMS:"),
    LANG_TEXT(FileInfo, Report_DataStream, "DATA STREAM"),
    LANG_TEXT(FileInfo, ReportNotSaved, "The report could not be saved as \"%s\"."),
    // Options
    LANG_TEXT(Options, Caption, "Options"),
    LANG_TEXT(Options, gbShortcuts, "Shortcuts"),
    LANG_TEXT(Options, chShortcutDesktop, "On the Desktop"),
    LANG_TEXT(Options, chShortcutStartMenu, "In the Start Menu"),
    LANG_TEXT(Options, gbLanguage, "Language"),
    LANG_TEXT(Options, lblVisualStyle, "Visual style:"),
    LANG_TEXT(Options, chGridLines, "Grid lines"),
    LANG_TEXT(Options, btnOK, "OK"),
    LANG_TEXT(Options, lblParallelConversions, "Parallel conversions:"),
    LANG_TEXT(Options, udParallelConversions_Hint,
              "How many files are converted at the same time (Auto: one per processor core)"),
    LANG_TEXT(Options, ShortcutNotCreated, "Cannot create the launcher \"%s\".\\n%s"),
    LANG_TEXT(Options, ShortcutNotDeleted, "Cannot delete the launcher \"%s\".\\n%s"),
    // About
    LANG_TEXT(About, Caption, "About"),
    LANG_TEXT(About, Donation, "DONATION"),
    LANG_TEXT(About, Description, "APE / CUE to MP3, WAV, FLAC, Opus and AAC converter"),
    LANG_TEXT(About, EncodingBy, "Encoding by FFmpeg and LAME"),
    // Progress
    LANG_TEXT(Progress, Caption, "Conversion"),
    LANG_TEXT(Progress, lblEncoderOutput, "Encoder output:"),
    LANG_TEXT(Progress, lblStatus, "Status:"),
    LANG_TEXT(Progress, lblInputFile, "Input file:"),
    LANG_TEXT(Progress, lblOutputFile, "Output file:"),
    LANG_TEXT(Progress, lblProgress, "Progress:"),
    LANG_TEXT(Progress, btnAbort, "Abort"),
    LANG_TEXT(Progress, chHideEncoderOutput, "Don't show encoder output"),
    LANG_TEXT(Progress, ConvertingFile, "Converting file:"),
    LANG_TEXT(Progress, Conversion_Pass, "pass"),
    LANG_TEXT(Progress, Conversion_Speed, "Speed:"),
    LANG_TEXT(Progress, Conversion_FramesPerSecond, "frames/sec"),
    LANG_TEXT(Progress, Conversion_Frame, "Frame:"),
    LANG_TEXT(Progress, Conversion_Complete, "Complete:"),
    LANG_TEXT(Progress, chCloseAfterConversion, "Close after conversion"),
    LANG_TEXT(Progress, lblTime, "Time:"),
    LANG_TEXT(Progress, lblSize, "Size:"),
    LANG_TEXT(Progress, lblBitrate, "Bitrate:"),
    LANG_TEXT(Progress, lblTotal, "Total:"),
    LANG_TEXT(Progress, AbortWhileConverting, "A conversion is running. Abort it?"),
    LANG_TEXT(Progress, SummaryConverted, "%s converted"),
    LANG_TEXT(Progress, SummaryFailed, "%s failed"),
    LANG_TEXT(Progress, SummarySkipped, "%s skipped"),
    LANG_TEXT(Progress, FilesDone, "Files done:"),
    // CueTracks
    LANG_TEXT(CueTracks, Caption, "Edit CUE track"),
    LANG_TEXT(CueTracks, edTrackNo, "Track No:"),
    LANG_TEXT(CueTracks, edTitle, "Title:"),
    LANG_TEXT(CueTracks, edPerformer, "Performer:"),
    LANG_TEXT(CueTracks, edAudioFile, "Audio file:"),
    LANG_TEXT(CueTracks, edStartPos, "Start pos.:"),
    LANG_TEXT(CueTracks, edDuration, "Duration:"),
    LANG_TEXT(CueTracks, btnSave, "&Save"),
    LANG_TEXT(CueTracks, btnPrev_Hint, "Previous track"),
    LANG_TEXT(CueTracks, btnSave_Hint, "Save track info"),
    LANG_TEXT(CueTracks, btnNext_Hint, "Next track"),
    LANG_TEXT(CueTracks, SaveChangesQuestion,
              "Track %s has changes that are not saved. Save them?"),
};

#undef LANG_TEXT
#undef LANG_TEXT_NOT_READ

}  // namespace

// The table is private to this source file, and this is the way to it from outside. The span is a
// view of the static array, not a copy: it stays valid as long as the program runs, costs nothing
// to return and must not be freed. Entries come in table order, record by record, and include
// those with a null English text or with Read set to false, so a caller has to check both members
// before relying on them.
std::span<const TAppStringKey> AppStringKeys() { return kKeys; }

// Resets the texts to English, overwriting whatever a language file put there. Called after
// LoadFromFile it would undo the translation; called before, it supplies the text for the keys the
// file lacks. It is also the step to take between two languages: without it, a key found in the
// first file but not in the second would keep the first language's text.
void TAppStrings::SetEN() {
  // Field(*this) returns a reference, so the assignment lands in the object itself. The null test
  // matters because QString::fromUtf8 makes an empty string of a null pointer: without it, a field
  // that has no English text would be cleared instead of left as it was. A \\n in the table is two
  // characters, a backslash and an n, and it is copied in that form; no function here turns it
  // into a line break. A %s is likewise copied as it stands.
  for (const TAppStringKey &k : kKeys)
    if (k.English) k.Field(*this) = QString::fromUtf8(k.English);
  // LoadFromFile writes the same member from the file's own INFO section, so after either call the
  // name belongs to the texts loaded last.
  LanguageName = QStringLiteral("English");
}

// Turns the text of a language file into a lookup by section and then by key, both in upper case.
// The two levels are needed because key names repeat between sections: Caption, for one, occurs in
// Errors, Options and About. The parser knows nothing of the table, so it also keeps unknown
// sections and keys, and it reports no errors: a line it cannot use is dropped and reading goes
// on. Text without any heading gives an empty result.
TLangFileSections ParseLangFile(const QString &text) {
  TLangFileSections sections;
  // Points to the key table of the section being read. It is null until the first heading, so
  // entries above that heading belong to no section and are dropped below.
  QHash<QString, QString> *current = nullptr;
  for (const QString &raw : SplitLines(text)) {
    // Trimming comes before all the tests, so an indented heading or comment is recognised like
    // one at the start of the line, and spaces or a carriage return at the end cannot hide a
    // closing bracket.
    const QString line = raw.trimmed();
    // A semicolon marks a comment only as the first visible character of a line. Further along it
    // is ordinary text, so "Play=&Play ; x" gets the value "&Play ; x". No other character starts
    // a comment.
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    // The bracket has to be the last character too. "[Main] ; texts" is therefore no heading, and
    // since it has no equals sign it is dropped, which leaves the lines after it in the section
    // that was open before. The other way round, any line with brackets at both ends is a heading,
    // even with an equals sign inside. A lone "[" fails the second test, so at least two
    // characters are left for the cut below.
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // For "[ Options ]", 11 characters long, mid(1, 9) gives " Options ", which is trimmed and
      // stored as "OPTIONS". The index operator creates the section when it is new and finds it
      // when it is not, so a heading that appears twice continues the same section. This is the
      // one statement that can add to sections, and it sets current anew at the same time; an
      // insertion elsewhere in the loop could move the stored tables and leave the pointer
      // dangling.
      current = &sections[line.mid(1, line.size() - 2).trimmed().toUpper()];
      continue;
    }
    // The first equals sign separates key and value, so a value may contain more of them. The text
    // of SwitchNeedsValue, with its "write %s=...", comes through whole.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Drops entries above the first heading and lines without an equals sign. The pointer test
    // also protects the use of current below. An equals sign in the first position passes, and the
    // value is then stored under an empty key, which matches no table entry.
    if (!current || eq < 0) continue;
    // In "lblTimeH = Hours:" the equals sign is at index 9, so left(9) is "lblTimeH " and the key
    // becomes "LBLTIMEH". QString::toUpper does not depend on the user's locale, so a key with an
    // i in it gives the same result here and in the lookup on any system.
    const QString key = line.left(eq).trimmed().toUpper();
    // The first entry for a key wins. QHash::insert alone would replace the value, so with
    // "Play=A" followed by "PLAY=B" the check is what keeps "A"; this also holds when the second
    // line stands in a repeated section. The value loses the spaces at both ends, so a text cannot
    // begin or end with one. "Play=" stores an empty value, which counts as present.
    if (!current->contains(key)) current->insert(key, line.mid(eq + 1).trimmed());
  }
  return sections;
}

// Lays the texts of a language file over those already in the object. False means that the file
// name was empty or the file could not be read, and then no text and no LanguageName has changed,
// so the caller can go on with the former language. After the file has been read there is no
// further way to fail, so a false result never leaves the object half translated.
bool TAppStrings::LoadFromFile(const QString &fileName) {
  QString text;
  // The name is tested first, so ReadTextFile is not called with an empty one. The return comes
  // before the first write to a member, which is what keeps the object intact on failure.
  if (fileName.isEmpty() || !ReadTextFile(fileName, text)) return false;
  const TLangFileSections sections = ParseLangFile(text);
  // Looks up one entry and copies it to out. It returns false, with out untouched, both when the
  // section does not exist and when the section lacks the key; the callers treat the two cases
  // alike.
  auto value = [&](const char *section, const char *key, QString &out) {
    // The parser stores names in upper case, so the name asked for has to be converted in the same
    // way: "CueTrack" becomes "CUETRACK" and finds a heading written in any case. It follows that
    // two fields of one record whose names differ only in case would both receive the same entry.
    const auto s = sections.constFind(QString::fromLatin1(section).toUpper());
    if (s == sections.constEnd()) return false;
    const auto v = s->constFind(QString::fromLatin1(key).toUpper());
    if (v == s->constEnd()) return false;
    // Copied out because sections is local to LoadFromFile; the QString shares its data by
    // reference count and stays valid after the lookup tables are gone.
    out = *v;
    return true;
  };
  QString name;
  // Unlike the texts, the name does not keep its former value when the file lacks it: it becomes
  // empty, so the new texts are not listed under the previous language's name. An empty
  // LanguageName after a successful load thus means that the INFO section has no
  // LangName_InEnglish entry, or an empty one.
  LanguageName = value("INFO", "LangName_InEnglish", name) ? name : QString();
  // The loop goes over the table, not over the file, so entries the table does not know are
  // ignored, and the order of sections and keys in the file makes no difference.
  for (const TAppStringKey &k : kKeys) {
    // Hides the outer text, which holds the whole file, and starts empty for each table entry.
    QString text;
    // Read is tested first, so entries marked as not read are not even looked up. The field is
    // written only when the key was found; otherwise it keeps the English or earlier text. An
    // entry with nothing after the equals sign is found and does blank the field. The value is
    // taken as it stands: nothing compares its %s placeholders with those of the English text, so
    // a translation has to keep them itself.
    if (k.Read && value(k.Section, k.Key, text)) k.Field(*this) = text;
  }
  // True says that the file was read, not that it translated anything: a text file with no known
  // key also ends here, with the texts unchanged and LanguageName empty.
  return true;
}

// The reference belongs to whichever object is current at the time of the call. If AppStrings is
// pointed at another object later, a reference kept from before still leads to the old one, and it
// dangles once that object is deleted, so call again rather than store the result.
const TAppStrings &CurrentAppStrings() {
  // Built once, on the first call, even if AppStrings is already set by then, and kept until the
  // program ends. Being const it cannot be passed through SetEN or LoadFromFile, so its texts are
  // those the default constructor gives it.
  static const TAppStrings english;
  // Both branches name existing objects that differ only in const, so the expression yields a
  // reference to one of them. No temporary copy is made that could die on return.
  return AppStrings ? *AppStrings : english;
}
