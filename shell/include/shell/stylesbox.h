// The styles box: a floating pane of the frame window listing the
// document's styles; a click, Enter or Space in its list, or a style's
// function key applies the style to the selected paragraphs.
#pragma once

#include "engine/records.h"
#include "platform/types.h"
#include "platform/window.h"

struct StylesBoxState {
  bool Shown = false;
  // Shown only so that a style is picked: the next application, or
  // Escape, hides it again.
  bool ShownForChoice = false;
  // A key went to the list since it got the focus: its selection changes
  // apply nothing.
  bool KeyInList = false;
  WNDPROC ListProc = nullptr;
};
extern StylesBoxState StylesBox;
void ResetStylesBox();

// The entry of a style: "F%-2d" or three blanks, the mark (0xB7 when the
// style is not an unchanged copy of the template's), the name "%-13s".
void FormatStylesBoxEntry(char* out, int size, const char* name, BYTE functionKey, bool mark);
// The label the style-name pane shows: the mark first, then the name.
void FormatStyleLabel(char* out, int size, const char* name, bool mark);
// The name inside an entry (from its fifth character), trailing blanks cut
// in place.
char* GetEntryStyleName(char* entry);
// The entry showing that name (0 when none does: use it only to select).
int FindStylesBoxEntry(const char* name);
void SelectStylesBoxEntry(const char* name);
// The style the selected entry names, 0 when none.
HLOCAL GetSelectedStylesBoxStyle();
// The style of the document carrying the function key (its low byte), 0
// when none.
HLOCAL FindStyleByKey(WORD key);

// The list filled with the document's styles, the shown style selected
// (the default style's when there is one), the caption the template's
// name or "Styles".
void FillStylesBox();
// The box moved to PaneLayout.StylesBox at its kept size, its list to its
// client area.
void PlaceStylesBox(UINT flags);
// The kept height: taller than a caption, a frame and a line, it is cut to
// whole lines of the frame's font.
void FitStylesBoxHeight(int height);

// The style chosen by function key (key - 111: F1 gives 1) or by the
// list's selection, applied when there is one.
void ApplyChosenStyle(bool byKey, WORD key);
// The style given to the caret paragraph, or to the paragraphs of the
// selection (a selection ending at or before its last paragraph's first
// caret stop leaves that paragraph out), with undo; the pages laid out
// again from the first.
void ApplyStyleToParagraphs(HLOCAL style);

// 307: the low word of the dialog result 2 shows only, 3 hides only, any
// other toggles (as does a high word not 0).
LONG CmdShowStylesBox(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 306: the box shown for a choice (or kept), the focus in its list.
LONG CmdSelectStyle(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

LRESULT TAGBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The list's subclass: keys mark the list as keyed, Enter and Space apply,
// Escape goes back to the text.
LRESULT StylesListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
