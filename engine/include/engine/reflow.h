// Reflow of the layout view after edits: the change an edit made is
// gathered in PendingChange and the shown page's lines from the change on
// placed again one by one until a line lands exactly where it was, in
// three modes kept apart: at the end of an edit (to the end at once),
// after typing (the lines up to the caret's at once, with the fast echo of
// typed characters and its deferred reformat), and continuously, one line
// per AM_REFLOW_STEP until the work is done. What the lines cannot take
// (paragraphs added or removed, a page that changes its end, footnotes,
// frames, columns) composes the pages again from the one before the
// change.
#pragma once

#include "engine/records.h"

// The range an edit changed, merged from its change notices.
struct PendingChangeRecord {
  bool set;
  RecordHandle startParagraph;
  WORD startOffset;
  RecordHandle endParagraph;
  WORD endOffset;
  WORD flags;
  BYTE scope;
};
// PendingChange flags.
constexpr WORD kChangeSeveralParagraphs = 0x01;
constexpr WORD kChangeAtStreamHead = 0x04;
constexpr WORD kChangeJoin = 0x20;
// The page is composed again, the lines cannot take the change:
// paragraphs were added or removed (their old lines name records that may
// be gone or reused), a ruler code governs the paragraphs after it, or a
// frame changed the rectangles.
constexpr WORD kChangeRecompose = 0x0100;
// Scopes: the main text, another stream; two different ones merge to 2.
constexpr BYTE kScopeMain = 0;
constexpr BYTE kScopeOther = 1;
constexpr BYTE kScopeMixed = 2;

enum FlowMode : BYTE { kFlowIdle = 0, kFlowEndOfEdit = 1, kFlowTyping = 2, kFlowContinuous = 3 };

// ReflowFlags.
constexpr WORD kReflowPending = 0x01;
constexpr WORD kReflowStepQueued = 0x02;
constexpr WORD kReflowEchoPending = 0x08;

// Timer ticks from an echo to the reformat of its line.
constexpr int kEchoTicks = 2;

// The shown page's lines being placed again: the flow goes on after the
// last placed line and may stop at the first line of a paragraph after
// rangeEnd that lands exactly as it was.
struct LineFlowRecord {
  bool active;
  WORD page;
  DWORD generation;  // of the shown page's chain when the flow began
  RecordHandle rangeEnd;
  RecordHandle lastPlaced;  // -1: the flow starts at the chain's top
  WORD fallbackPage;        // composed again from when the lines cannot be placed
  bool reachedEnd;          // a line of rangeEnd was placed
  bool caretPlaced;         // the caret's line was placed
};

struct ReflowState {
  PendingChangeRecord PendingChange{false, kNoRecord, 0, kNoRecord, 0, 0, kScopeMain};
  WORD ReflowFlags = 0;
  FlowMode Mode = kFlowIdle;
  int EchoCountdown = 0;
  // What the last reflow composed, for the views and the tests.
  WORD PagesComposed = 0;
  DWORD EchoCount = 0;
  LineFlowRecord Lines{false, 0, 0, kNoRecord, kNoRecord, 0, false, false};
  // Lines placed again, and reflows that gave the lines up and composed
  // the pages again: for the tests and the benchmarks.
  DWORD LinesPlaced = 0;
  DWORD Recompositions = 0;
  // A frame's text laid out again after an edit in it.
  DWORD FrameRelayouts = 0;
};
extern ReflowState Reflow;
// Drops every kind of pending work (the document closes): no queued step
// runs on what the close freed.
void ResetReflow();

// What reflow needs of the layout view; the program fills every entry
// (null, as in the engine's own tests, does nothing).
struct ReflowViewHooks {
  // At most one AM_REFLOW_STEP is queued: the view posts one when asked.
  void (*postReflowStep)();
  void (*cancelReflowStep)();
  // The shown page's lines were replaced: repaint it and place the caret.
  void (*pageRecomposed)();
  // Some of its lines were placed again (their areas invalidated through
  // InvalidatePageArea): place the caret.
  void (*linesReplaced)();
  // Echoes typed characters without placing the lines: true when it drew
  // them.
  bool (*fastEcho)(WORD firstCharacter, int count);
  // Frames rather than text are selected: pending work waits.
  bool (*frameSelected)();
};
extern ReflowViewHooks ReflowHooks;

// Makes the engine's reflow the layout view's reformatter (ViewHooks).
void BindLayoutReflow();

// Change notices of an edit (ViewHooks.recordLayoutChange).
void RecordLayoutChange(RecordHandle p, WORD from, WORD to, WORD kindAndInserted);
// End of an edit (ViewHooks.applyLayoutChange).
void ApplyLayoutChange(int argument);
// What the typing queue changed: the paragraph the caret was in and its
// offset before the keys; whether paragraphs were split or joined.
void RecordTypedChange(RecordHandle paragraph, WORD offset, bool paragraphs);
// After the typing queue applied count keys.
void ReflowAfterTyping(WORD firstCharacter, int count, bool reformat);
// The deferred reformat of an echoed line.
void ReflowFromTypedLine();
// The layout view's 500 ms timer.
void ReflowTimerTick();
// AM_REFLOW_STEP.
void ReflowStep();
void PostReflowStep();
// Every pending step at once, within a budget.
void RunReflowToEnd();
// Before every command: the page is complete afterwards.
void FlushReflow();
