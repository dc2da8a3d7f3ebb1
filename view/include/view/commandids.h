// The program's command ids: what the menus, the accelerators, the icon
// bar and the program's own senders put in WM_COMMAND, and what names
// each row of the command table. The resource script reads this header
// too (resources/velmora.rc): the resource compiler takes each line
// "constexpr WORD name = value;" as a name, so one constant a line.
#pragma once

#include "platform/types.h"

// The command table's end row.
constexpr WORD kCmdEndOfTable = 0;

// File, and what its dialogs send.
constexpr WORD kCmdNew = 101;
// The File ids lie between 101 and 134, below the Edit group's 151. The numbers have gaps, such as
// 106 and 109, so a range test over a group can also accept values that name no command.
constexpr WORD kCmdOpen = 102;
constexpr WORD kCmdSave = 103;
constexpr WORD kCmdSaveAs = 104;
constexpr WORD kCmdRevert = 105;
constexpr WORD kCmdImport = 107;
constexpr WORD kCmdFileManager = 108;
constexpr WORD kCmdMerge = 110;
constexpr WORD kCmdPrint = 111;
constexpr WORD kCmdPrinterSetup = 112;
constexpr WORD kCmdExit = 113;
constexpr WORD kCmdLinks = 115;
constexpr WORD kCmdMergeViewStep = 116;
// Not the same id as kCmdPrint (111): a table row or a case written for one does not match the
// other.
constexpr WORD kCmdPrintDocument = 117;
// Merge and print the document's merge settings unattended (the /r switch).
constexpr WORD kCmdMergeAndPrint = 118;
constexpr WORD kCmdPrintOptions = 120;
constexpr WORD kCmdTextFileOptions = 123;
constexpr WORD kCmdPrintProgress = 124;
constexpr WORD kCmdSetPrintOptions = 126;
constexpr WORD kCmdMergeViewDialog = 132;
constexpr WORD kCmdImportGraphics = 133;
constexpr WORD kCmdExport = 134;

// Edit.
constexpr WORD kCmdUndo = 151;
// An id reaches WM_COMMAND as a bare number without its group, so a new one must differ from the
// values of all groups, not just from its neighbours here.
constexpr WORD kCmdCut = 153;
constexpr WORD kCmdCopy = 154;
constexpr WORD kCmdPaste = 155;
constexpr WORD kCmdPasteLink = 157;
constexpr WORD kCmdInsertVariable = 158;
constexpr WORD kCmdToggleInsertMode = 163;
constexpr WORD kCmdInsertDateField = 165;
constexpr WORD kCmdInsertMergeField = 166;
constexpr WORD kCmdDefaultPaths = 170;
constexpr WORD kCmdFootnoteOptions = 171;
// The three path setters run from 174 to 176 and are separate from kCmdDefaultPaths (170).
constexpr WORD kCmdSetDocumentPath = 174;
constexpr WORD kCmdSetTemplatePath = 175;
constexpr WORD kCmdSetBackupPath = 176;
constexpr WORD kCmdInsertFootnote = 177;
constexpr WORD kCmdInsertNote = 178;
constexpr WORD kCmdInsertNoteText = 181;
constexpr WORD kCmdMergeFieldDialog = 182;
constexpr WORD kCmdInsertPageBreak = 185;
constexpr WORD kCmdRemovePageBreak = 186;
constexpr WORD kCmdRemoveNote = 187;
constexpr WORD kCmdEditFootnote = 188;

// View, and the panes.
constexpr WORD kCmdFullPage = 201;
// The four view sizes hold 201 to 204 without a gap; the next id in the group is 207.
constexpr WORD kCmdWorkingView = 202;
constexpr WORD kCmdStandardView = 203;
constexpr WORD kCmdEnlargedView = 204;
constexpr WORD kCmdShowTabRuler = 207;
constexpr WORD kCmdShowIconBar = 208;
constexpr WORD kCmdIcons = 209;
constexpr WORD kCmdLayoutMode = 210;
constexpr WORD kCmdDraftMode = 211;
constexpr WORD kCmdFacingPages = 212;
constexpr WORD kCmdFacingPagesDialog = 214;
constexpr WORD kCmdShowPictures = 215;
constexpr WORD kCmdShowMarks = 216;

// Text.
constexpr WORD kCmdFont = 251;
constexpr WORD kCmdNormalText = 253;
constexpr WORD kCmdBold = 254;
constexpr WORD kCmdItalic = 255;
// The first id too large for a byte. Ids must be kept in a WORD: cut to eight bits, 256 becomes 0,
// which is the value of kCmdEndOfTable.
constexpr WORD kCmdUnderline = 256;
constexpr WORD kCmdWordUnderline = 257;
// The four alignments are consecutive, 259 to 262. The underline kinds are not: 256 and 257 stand
// before them and 270 after.
constexpr WORD kCmdAlignLeft = 259;
constexpr WORD kCmdAlignCenter = 260;
constexpr WORD kCmdAlignRight = 261;
constexpr WORD kCmdJustify = 262;
constexpr WORD kCmdDoubleUnderline = 270;
constexpr WORD kCmdSuperscript = 271;
constexpr WORD kCmdSubscript = 272;
// Spacing takes 273 to 277, but a range over it also covers kCmdCustomSpacing and
// kCmdRevertSpacing, which name no fixed spacing.
constexpr WORD kCmdSingleSpacing = 273;
constexpr WORD kCmdOneAndHalfSpacing = 274;
constexpr WORD kCmdDoubleSpacing = 275;
constexpr WORD kCmdCustomSpacing = 276;
constexpr WORD kCmdRevertSpacing = 277;
constexpr WORD kCmdUppercase = 278;
constexpr WORD kCmdLowercase = 279;
constexpr WORD kCmdInitialCaps = 280;
constexpr WORD kCmdSmallCaps = 281;
constexpr WORD kCmdStrikethrough = 282;
constexpr WORD kCmdOverstrike = 283;

// Format, and what the style dialogs send.
constexpr WORD kCmdCreateStyle = 301;
constexpr WORD kCmdModifyStyles = 302;
constexpr WORD kCmdChangeTemplate = 303;
constexpr WORD kCmdSwitchTemplate = 304;
constexpr WORD kCmdSaveAsTemplate = 305;
constexpr WORD kCmdSelectStyle = 306;
constexpr WORD kCmdShowStylesBox = 307;
// The ids from here to kCmdPrepareTemplateChange run from 311 to 320 with 317 left out, so they
// cannot serve as a gapless index.
constexpr WORD kCmdBeginStyleChange = 311;
constexpr WORD kCmdSetStyleBreaks = 312;
constexpr WORD kCmdSetStyleAlignment = 313;
constexpr WORD kCmdSetStyleLines = 314;
constexpr WORD kCmdSetStyleFont = 315;
constexpr WORD kCmdSetStyleSpacing = 316;
constexpr WORD kCmdSetStyleNotations = 318;
constexpr WORD kCmdApplyStyleChanges = 319;
constexpr WORD kCmdPrepareTemplateChange = 320;
constexpr WORD kCmdPageLayout = 352;
constexpr WORD kCmdPageNumbering = 356;
constexpr WORD kCmdInsertTabRuler = 361;
constexpr WORD kCmdRemoveTabRuler = 362;
constexpr WORD kCmdResetTabRuler = 363;

// Frame: the placeholder item the picture-type entries replace, and the
// entries themselves in the order the picture registry gives them.
constexpr WORD kCmdFrameLayout = 402;
constexpr WORD kCmdGraphicsScaling = 403;
constexpr WORD kCmdGroupFrames = 404;
constexpr WORD kCmdBringToFront = 407;
constexpr WORD kCmdSendToBack = 408;
constexpr WORD kCmdAddFrame = 409;
constexpr WORD kCmdCreateFrame = 413;
// Stands just below the first picture entry, so a test from kCmdFirstPicture to kCmdLastPicture
// leaves the placeholder out.
constexpr WORD kCmdPicturePlaceholder = 425;
// The 24 entries must stay consecutive and in order for an id less kCmdFirstPicture to give the
// entry's place from 0: kCmdPictureType5 is 430 - 426 = 4, and the last is 449 - 426 = 23.
constexpr WORD kCmdPictureType1 = 426;
constexpr WORD kCmdPictureType2 = 427;
constexpr WORD kCmdPictureType3 = 428;
constexpr WORD kCmdPictureType4 = 429;
constexpr WORD kCmdPictureType5 = 430;
constexpr WORD kCmdPictureType6 = 431;
constexpr WORD kCmdPictureType7 = 432;
constexpr WORD kCmdPictureType8 = 433;
constexpr WORD kCmdPictureType9 = 434;
constexpr WORD kCmdPictureType10 = 435;
constexpr WORD kCmdPictureType11 = 436;
constexpr WORD kCmdPictureType12 = 437;
constexpr WORD kCmdPictureType13 = 438;
constexpr WORD kCmdPictureType14 = 439;
constexpr WORD kCmdPictureType15 = 440;
constexpr WORD kCmdPictureType16 = 441;
constexpr WORD kCmdPictureType17 = 442;
constexpr WORD kCmdPictureType18 = 443;
constexpr WORD kCmdPictureType19 = 444;
constexpr WORD kCmdPictureType20 = 445;
constexpr WORD kCmdPictureType21 = 446;
constexpr WORD kCmdPictureType22 = 447;
constexpr WORD kCmdPictureType23 = 448;
constexpr WORD kCmdPictureType24 = 449;
// Another name for the value 426, not a new command. One switch cannot have cases for both this
// name and kCmdPictureType1. It has to follow the entry it refers to.
constexpr WORD kCmdFirstPicture = kCmdPictureType1;
// The inclusive end of the range. A longer list must move this with it, and only 450 is free
// before kCmdFindReplace at 451.
constexpr WORD kCmdLastPicture = kCmdPictureType24;

// Find, Go To and Spell, and what their dialogs send.
constexpr WORD kCmdFindReplace = 451;
constexpr WORD kCmdGoTo = 452;
constexpr WORD kCmdSpelling = 453;
constexpr WORD kCmdEditDictionary = 454;
constexpr WORD kCmdThesaurus = 455;
constexpr WORD kCmdGoToNext = 458;
// Differs from kCmdSpelling (453), as kCmdThesaurusDialog (482) differs from kCmdThesaurus (455);
// each of the four needs its own handling.
constexpr WORD kCmdSpellingDialog = 475;
constexpr WORD kCmdFindReplaceProgress = 480;
constexpr WORD kCmdChangeLanguage = 481;
constexpr WORD kCmdThesaurusDialog = 482;
constexpr WORD kCmdFindReplaceAttributes = 485;
constexpr WORD kCmdReplaceAll = 488;
constexpr WORD kCmdGrammar = 496;

// Options.
constexpr WORD kCmdStartupDefaults = 501;
constexpr WORD kCmdDefaultTemplate = 502;
constexpr WORD kCmdLayoutOptions = 503;
constexpr WORD kCmdDraftOptions = 504;
constexpr WORD kCmdBackupOptions = 505;
constexpr WORD kCmdSpeedOptions = 506;
// The undo choices are not one unbroken run: kCmdMailOptions holds 508, so a range from 507 to 512
// would take it in as well.
constexpr WORD kCmdUndoOff = 507;
constexpr WORD kCmdMailOptions = 508;
// From here to kCmdUndoFourLevels the id less 508 is the number of levels: 509 gives 1 and 512
// gives 4. kCmdUndoOff, at 507, does not fit this sum.
constexpr WORD kCmdUndoOneLevel = 509;
constexpr WORD kCmdUndoTwoLevels = 510;
constexpr WORD kCmdUndoThreeLevels = 511;
constexpr WORD kCmdUndoFourLevels = 512;

// Help.
constexpr WORD kCmdHelpIndex = 551;
constexpr WORD kCmdAbout = 552;

// E-Mail.
constexpr WORD kCmdReadMail = 851;
// The four send commands are consecutive, 852 to 855, with kCmdReadMail just below them and
// kCmdAddressBook just above.
constexpr WORD kCmdSendDocument = 852;
constexpr WORD kCmdSendSelectedText = 853;
constexpr WORD kCmdSendMessage = 854;
constexpr WORD kCmdSendMail = 855;
constexpr WORD kCmdAddressBook = 856;
