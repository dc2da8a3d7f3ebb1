// The menu state beyond greying: the item texts that follow the program's
// state (the Working level, the accelerator hints of View, Insert Footnote
// or Return to Text) and the check marks of the view and the mode.
#pragma once

#include "platform/types.h"
#include "view/viewcmds.h"

// Positions of the popups in the menu bar.
constexpr int kPopupFile = 0;
constexpr int kPopupEdit = 1;
constexpr int kPopupView = 2;
constexpr int kPopupText = 3;
constexpr int kPopupFrame = 5;

constexpr WORD kStrReturnToText = 241;
constexpr WORD kStrInsertFootnote = 825;

// The texts and checks of the popup at its position in the menu bar.
void SetPopupTextsAndChecks(HMENU popup, int position);
// The Working item's text with the level: the part between '(' and '%'
// becomes the level, two blanks before a level of two digits.
void WorkingItemText(const char* text, int level, char* out, int size);
