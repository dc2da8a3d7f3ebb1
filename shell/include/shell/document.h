// The open document's life in the program: open, new, close with the
// save prompt, the save as text and the frame window's title.
#pragma once

#include "platform/types.h"

// Message-box styles and answers beyond those of the services.
constexpr WORD kMbOkCancel = 0x0001;
constexpr WORD kMbYesNoCancel = 0x0003;
constexpr int kIdCancel = 2;

// Messages.
constexpr WORD kMsgDoesNotExist = 83;
constexpr WORD kMsgSaveChanges = 98;
constexpr WORD kMsgSaveUntitled = 99;
constexpr WORD kMsgFileNameTooLong = 122;
constexpr WORD kMsgRevert = 301;
constexpr WORD kStrProgramFile = 302;
constexpr WORD kStrTextFilter = 352;
constexpr WORD kMsgSaveVersion3 = 409;

// What SavePrompt answers.
constexpr int kPromptGoOn = 6;
constexpr int kPromptNotSaved = 7;
constexpr int kPromptCancelled = 0;

// The document as the File commands see it.
struct DocumentLifeState {
  // The name Open, New and Revert hand to OpenDocument ("" a new one).
  char FileNameBuffer[80] = "";
  // Opened from a plain-text file: Save writes it back as text.
  bool OpenedAsText = false;
  // The text file open is the user dictionary.
  bool UserDictionaryOpen = false;
  // The last "Keep Styles with Document" of Save As for an untitled
  // document, which a document created on open takes.
  bool KeepStylesDefault = false;
  // The text options were changed by Open or Save As: the profile is
  // written later.
  bool TextOptionsChanged = false;
};
extern DocumentLifeState DocumentLife;
void ResetDocumentLife();

// Opens FileNameBuffer ("" a new document from the template). The
// first load's result; 0 cancelled (nothing changed); -2 unreadable (an
// empty document is open); the save's result for a created document.
int OpenDocument(bool asText, bool dictionary, bool templateContents, const char* templateName);
// Before a native document file is read: a read-only one is opened
// protected (and the user told), one on a network drive is made
// read-only while it is open (the network lock), so that another
// process opens it protected.
void GuardDocumentFile(const char* name);
// The lock taken away again: the file is writable.
void LiftNetworkLock(const char* name);
// The untitled document, or the text document of FileNameBuffer.
int NewDocument();
// 1 closed; 0 the user cancelled or the save failed (nothing closed).
int CloseDocument(bool prompt);
// kPromptGoOn nothing to save or saved; kPromptNotSaved the user said no;
// kPromptCancelled cancelled or the save failed.
int SavePrompt();
// Writes the document to DocumentFile.SaveTargetName as text with the
// text options; only a complete file takes the document's name and clears
// its modified flag. The export's result.
int SaveAsText(WORD textOptions);
// The frame window's caption: the program's name and the name's file part.
void SetDocumentTitle(const char* name);
// The document's own name in the title, or "(Untitled)".
void ShowDocumentTitle();
