// The style sheet's styles as the style-sheet manager changes them: the
// queue of changes its dialog records, the function keys the dialog hands
// out, the sheet's styles read apart from the document's, and the queue
// applied to both at once (with the sheet's file rewritten when its
// styles changed).
#pragma once

#include <string>

#include "platform/memory.h"
#include "platform/types.h"

struct Stream;

// What can be done with the document's template (TemplateStyles.State).
constexpr BYTE kTemplateNone = 0x01;
constexpr BYTE kTemplateOldVersion = 0x02;  // below 4: read only
constexpr BYTE kTemplateNotWritable = 0x04;

// The kinds of queued change.
constexpr BYTE kOpDocumentKey = 1;       // a document style's key
constexpr BYTE kOpTemplateKey = 33;      // a template style's key
constexpr BYTE kOpMoveToTemplate = 2;    // a document style into the template
constexpr BYTE kOpCopyToDocument = 4;    // a template style copied into the document
constexpr BYTE kOpRemoveDocument = 8;    // a document style removed
constexpr BYTE kOpRevertDocument = 16;   // a document style reverted to the template's
constexpr BYTE kOpRemoveTemplate = 40;   // a template style removed

struct StyleOperation {
  BYTE kind;
  BYTE key;
  char name[14];
  HLOCAL next;
};

struct TemplateStylesState {
  BYTE State = kTemplateNone;
  // The queue, first change first.
  HLOCAL Operations = 0;
  // The function keys the manager has handed out: bit k for Fk.
  DWORD ManagerKeys = 0;
};
extern TemplateStylesState TemplateStyles;
// The queue freed and the keys emptied, as at start-up.
void ResetTemplateStyles();

// The manager's keys. Keys outside 1..16 are never held.
void ClaimManagerKey(BYTE key);
void ReleaseManagerKey(BYTE key);
bool ManagerKeyHeld(BYTE key);
// The lowest of F2 up to the keyboard's count, F10 passed over, that is
// not held; 0 when every one is.
BYTE FirstFreeManagerKey();

// A change at the queue's end; false when no memory was had (nothing
// queued, nothing told: the caller tells).
bool QueueStyleOperation(BYTE kind, BYTE key, const char* name);
void FreeStyleOperations();
bool StyleOperationsQueued();

// The document's template opened for reading: in the document's directory
// when the document has a file name, else (or when it is not there) in the
// template directory ("stypath"). Null when none can be opened; *path is
// the name opened. The template's name is always cut to a file name.
Stream* OpenTemplateFile(std::string* path);
// TemplateStyles.State for the document's template: none without one;
// the first line's version (below 4 read only, above 4 no template); not
// writable when its status cannot be read or lacks write permission. 0
// after message 131 when the template cannot be opened.
int CheckTemplateFile();

// The line after a section in the sheet: pending takes the line the
// section's reader has read already. 1 a line (isTag when it is tag), 0
// at "[edoc]", -1 at the end of the input.
int NextSectionLine(Stream* stream, char* line, int size, const char* tag, bool* isTag, bool* pending);

// The template's styles in file order into *list (a second style of one
// name dropped), each marked as a sheet style and its key claimed in the
// manager's keys. 1 read (or no template: nothing), -2 not opened or read
// (messages 131, 132; the styles read and the queue freed), -5 not a
// native file (message 410 or 66; the queue freed). *path is the file read.
int ReadTemplateStyles(HLOCAL* list, std::string* path);

// In the list, style takes key; the first other style holding it moves to
// the first free manager key.
void RekeyStyleInList(HLOCAL list, BYTE key, HLOCAL style);

// The queue applied: the template read, every paragraph's style held by
// name, the changes made to the document's styles and the template's, the
// template's file rewritten when its styles changed, the style list built
// again from both. The result of reading the template (the styles then
// untouched unless it is 1); -2 also when the rewrite failed (after its
// message): the styles moved into the template then stay the document's
// and the template's other changes are dropped, so that the file and the
// document agree.
struct StyleOperationsApplied {
  bool styles = false;    // the style list was built again
  bool reformat = false;  // the document's text must be laid out again
};
int ApplyStyleOperations(StyleOperationsApplied* applied);
