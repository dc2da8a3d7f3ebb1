// What the views show, as far as the engine needs to know it: the view
// that is up, its display options, the page laid out in memory and what
// code texts show. Kept from one document to the next but for the page.
#pragma once

#include "platform/types.h"

enum ViewMode : WORD { kLayoutView = 0, kDraftView = 1 };

// The display option that formats for the screen.
constexpr WORD kDisplayForScreen = 0x1000;

struct ShownState {
  ViewMode CurrentViewMode = kLayoutView;
  WORD DisplayOptions = kDisplayForScreen;
  // The page laid out in memory.
  WORD ShownPage = 0;
  // The number page-number fields show.
  WORD ShownPageNumber = 1;
  // The draft view shows page-number fields as '#'.
  bool DraftViewActive = false;
  // A merge run shows merge fields as their data, not as their names.
  bool MergeActive = false;
};
extern ShownState Shown;
void ResetShown();
