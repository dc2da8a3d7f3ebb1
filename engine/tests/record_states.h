// States of the engine's records that only a test sets up: text made by
// hand instead of loaded, metrics, devices, counts and pages forced, a
// record left inconsistent on purpose. The views' and the shell's tests
// set them here, so that no file of theirs writes the engine's records;
// what the program itself does goes through the engine's operations.
#pragma once

#include "engine/charfont.h"
#include "engine/document.h"
#include "engine/formatdev.h"
#include "engine/linefmt.h"
#include "engine/pageframes.h"
#include "engine/paginate.h"
#include "engine/paragraphs.h"
#include "engine/shown.h"
#include "engine/streams.h"
#include "engine/tfp.h"
#include "engine/typing.h"
#include "engine/undolevels.h"

// The main text's first paragraph, a chain the test made (kNoRecord: none).
inline void UseMainTextHead(RecordHandle head) { DocumentText.MainTextHead = head; }
// The stream edited: a chain of the test's own (null: none).
inline void ForceCurrentStream(RecordHandle* stream) { DocumentText.CurrentStream = stream; }
// The column the line formatter measures for, as a fresh process has it.
inline void ForceFormatColumn(const FormatColumn& column) { LineFormat.CurrentColumn = column; }
// The text's length as counted, whatever the paragraphs hold.
inline void ForceDocumentLength(DWORD length) { DocumentText.DocumentLength = length; }
// The frames counted as selected, whether or not any frame is.
// The selection's ends as given, whatever their order (a backward one);
// the moving end stays.
inline void ForceSelectionEnds(TextPosition start, TextPosition end) {
  Selection.SelectionStart = start;
  Selection.SelectionEnd = end;
}
inline void ForceSelectedFrameCount(WORD count) { PageFrame.SelectedFrameCount = count; }
inline void ForcePageDescriptionInForce(HLOCAL description) { Pagination.PageDescriptionInForce = description; }
inline void ForceTextWontFit(bool wontFit) { Pagination.TextWontFit = wontFit; }
inline void ForcePageTableCount(WORD count) { Pagination.PageTableCount = count; }
inline void ForceShownPage(WORD page) { Shown.ShownPage = page; }
// The view mode as one word, whatever it was; with the draft view's flag.
inline void ForceViewMode(WORD mode) { Shown.ViewMode = mode; }
inline void ForceViewMode(WORD mode, bool draftActive) {
  Shown.ViewMode = mode;
  Shown.DraftViewActive = draftActive;
}
// The line height of the formatting font and the character width of the
// screen font the line and column indicator counts in; given back whole.
inline void ForceIndicatorMetrics(int lineHeight, int charWidth) {
  Fonts.FormatMetrics.tmHeight = lineHeight;
  Fonts.ScreenMetrics.tmAveCharWidth = charWidth;
}
inline void RestoreFontMetrics(const TEXTMETRIC& format, const TEXTMETRIC& screen) {
  Fonts.FormatMetrics = format;
  Fonts.ScreenMetrics = screen;
}
inline void RestoreFontMetrics(const FontState& kept) { RestoreFontMetrics(kept.FormatMetrics, kept.ScreenMetrics); }
inline void ForceFormatDevice(HDC device) { FormatDevice.device = device; }
// The device's font list and text capabilities (a test's own faces).
inline void ForceDeviceFonts(DeviceFontEntry* fonts, WORD textCaps) {
  FormatDevice.fonts = fonts;
  FormatDevice.textCaps = textCaps;
}
inline void ForceBodyLoading(bool loading) { Residency.BodyLoading = loading; }
inline void ForceTypingQueueEnd(int end) { Typing.TypingQueueEnd = end; }
inline void ForceOvertypeMode(bool overtype) { Typing.OvertypeMode = overtype; }
inline void ForcePageFrames(HLOCAL frames) { Document.PageFrames = frames; }
inline void ForceFootnoteList(HLOCAL list) { Document.FootnoteList = list; }
inline void ForceFootnoteOptions(WORD options) { Document.FootnoteOptions = options; }
inline void ForceDocumentLanguage(WORD language) { Document.DocumentLanguage = language; }
inline void ForceDescriptionHandle(RecordHandle description) { Document.DescriptionHandle = description; }
// Undo as a fresh process has it.
inline void ForgetUndo() { Undo = UndoState{}; }

// Where the main text's and the page's parts lie, for a test to compare
// the story edited against (read only).
inline const RecordHandle* MainTextStreamAddress() { return &DocumentText.MainTextHead; }
inline const HLOCAL* PageRectsAddress() { return &FlowRects.PageTfpList; }
inline const HLOCAL* FootnoteRectsAddress() { return &FlowRects.FootnoteTfpList; }
inline const HLOCAL* DescriptionInForceAddress() { return &Pagination.PageDescriptionInForce; }
