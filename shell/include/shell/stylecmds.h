// The style commands: the internal commands by which the style dialogs
// change a style (its blocks popped from the argument queue in the order
// the dialogs push them), Save As of a style, and the reformat of the
// text that uses the changed styles.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"
#include "platform/window.h"

// Before 301 and 302: the style the styles box shows is the one the style
// dialogs change.
void TakeShownStyleForChange();

// 311: the style of the popped name (13 characters) is the one changed;
// -2 when no style has it.
LONG CmdBeginStyleChange(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 312 to 318: a block of the style changed, popped whole. A pop that fails
// writes nothing, empties the queue (no stale item reaches the next
// command) and gives -2; with no style changed nothing is written; 1.
LONG CmdSetStyleBreaks(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSetStyleAlignment(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSetStyleLines(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSetStyleFont(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSetStyleSpacing(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
LONG CmdSetStyleNotations(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 319: ApplyChangedStyles when the dialog result is 1, else -2.
LONG CmdApplyStyleChanges(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 302, after Modify & Create Styles: sends 319 to the frame window and
// gives its answer.
LONG CmdModifyStyles(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);
// 301, Save As of a style: pops the new name and the label of the source
// style; replaces a style of that name when the user agrees (0 when not),
// else adds a copy of the source under it (-6 when memory ran out).
LONG CmdCreateStyle(HINSTANCE instance, HWND window, WORD id, LPARAM lParam, LONG dialogResult);

// The styles box refilled and the styles marked changed laid out again
// where they are used; no style changed after it. 1.
int ApplyChangedStyles();
// Layout view: the page table cut back before the first page that uses a
// listed style (0-ended), the shown page reflowed from the first use on
// it or composed again when the use lies before it, and the shown page's
// text frames that use one laid out again.
void ReformatStyleUsers(const HLOCAL* styles);
// After the language options changed: the hyphenator told the dictionary
// and the language again and, when that worked, the paragraphs of the
// styles with hyphenation on laid out again in the layout view.
void ReformatHyphenatedText();
