// Options > Draft Mode Options: the draft options of the Display word and
// the colours the draft view gives each attribute, kept in WIN.INI.
#pragma once

#include "platform/types.h"

constexpr int kIdDraftTabsAndReturns = 25557;
constexpr int kIdDraftFirstLineIndent = 25558;
constexpr int kIdDraftSpaceBetween = 25559;
constexpr int kIdDraftAttributeList = 25350;
constexpr int kIdDraftColourBar = 25590;
constexpr int kIdDraftExample = 25600;

BOOL DRAFTCOLORPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG CmdDraftOptions(HINSTANCE, HWND, WORD, LPARAM, LONG);
