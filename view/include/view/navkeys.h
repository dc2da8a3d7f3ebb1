// The navigation keys of the layout view: the caret moved by caret stops,
// lines, words, sentences, paragraphs, line and document edges and pages,
// across rectangles, footnotes and pages (composed as needed); with Shift
// the selection extended.
#pragma once

#include "engine/records.h"
#include "platform/types.h"

// A repeated key moves at most this many stops or lines a message.
constexpr int kMaxKeySteps = 10;

// From the key filter: the key, its lParam (repeat count in the low 15
// bits) and Ctrl.
void HandleLayoutNavigationKey(WORD key, LPARAM lParam, bool ctrl);
// The movement of a key; true when the shown page changed.
bool DispatchCaretKey(WORD key, bool ctrl, bool extend, int repeat);
// The page holding the caret shown; with scroll the caret centred in view.
void GoToCaretPage(bool scroll);

// Fills LayoutInput.navigateKey.
void InstallNavigationHooks();
