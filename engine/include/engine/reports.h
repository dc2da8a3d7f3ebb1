// What the engine has to tell the user or ask, named by the engine; which
// box says it (text, style, help) is decided above it, in one table.
#pragma once

#include "platform/types.h"

enum class EngineReport : BYTE {
  kOutOfMemory,       // the local heap cannot grow
  kDocumentFull,      // the document holds all it can
  kTempFileError,     // the swap store failed; code is its error
  kTempReadError,     // a text came back short from the swap store
  kInternalError,     // a damaged record
  kUndoTooLarge,      // the edit does not fit one undo level
  kUndoGivenUp,       // undo is given up for this edit
  kParagraphTooLong,  // an edit would pass the paragraph limit
  kPasteFailed,       // nothing could be pasted
  kBadLine,           // a damaged line record: its handle, its address
  kBadTfp,            // a damaged formatting state: its address
  kFontOutOfMemory,   // a font could not be made or selected
  kPrinterNotInstalled,  // the document's printer is not set up: its name
  kNoPrinterDriver,      // no printer can be opened for formatting
  kPageTableOutOfMemory, // the page table cannot grow
  kTextWontFit,          // text fits on no following page
};

// The objects whose deletion is asked about first, by their code letter.
enum class EngineQuestion : BYTE {
  kDeletePicture,      // 'A'
  kDeleteFootnote,     // 'F'
  kDeleteAnnotation,   // 'N'
  kDeleteLink,         // 'e'
  kDeletePageBreak,    // 'p'
};

// What a report carries beyond its name: its numbers (the swap store's
// error for kTempFileError) and its text (a printer's name).
struct EngineReportDetail {
  WORD first = 0;
  WORD second = 0;
  LPCSTR text = nullptr;
};

// Filled whole by the shell's InstallShellHooks (its report boxes); the
// engine's tests fill it with a recorder.
struct EngineReportHooks {
  void (*tell)(EngineReport report, const EngineReportDetail& detail);
  // Asks a Yes/No question; true for Yes.
  bool (*ask)(EngineQuestion question);
};
extern EngineReportHooks EngineReports;
