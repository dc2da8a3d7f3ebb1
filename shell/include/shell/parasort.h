// The paragraph sort as a command: its six settings (kept from one sort
// to the next, taken from the argument queue when items wait there), the
// range from the selection, and the question about rulers and breaks.
#pragma once

#include "engine/paragraphsort.h"
#include "platform/types.h"

constexpr WORD kStrSortAnyway = 390;
constexpr WORD kHelpSortAnyway = 1112;

extern SortSettings SortCommandSettings;
void ResetSortCommandSettings();

// Sorts the selected paragraphs, or the whole edited stream (an empty last
// paragraph left out) when nothing is selected: 1, -2 stopped, -6 out of
// memory.
int SortParagraphs();
// The Yes/No question of string 390; true for Yes.
bool AskSortAnyway();
