// Where changed styles are used: the first page of the page table whose
// main text or footnotes use one, and the text frames of the shown page
// laid out again when their text uses one. The lists of styles end with 0.
#pragma once

#include "engine/records.h"
#include "platform/memory.h"
#include "platform/types.h"

// StyleUse.where: the use is in the main text, in footnote text, or both.
constexpr BYTE kStyleUseMainText = 0x01;
constexpr BYTE kStyleUseFootnote = 0x02;

struct StyleUse {
  WORD page = 0;
  // The first paragraph of the main text (else of the footnote) found.
  RecordHandle paragraph = kNoRecord;
  BYTE where = 0;
  WORD footnote = 0;  // the footnote of a use in footnote text
};

bool StyleListed(const HLOCAL* styles, HLOCAL style);
// The first composed page whose main text (a paragraph that starts or goes
// on there, up to the one the next page starts in) or footnote text uses
// a listed style: 1 and the use; 0 when the composed pages use none, or
// the table cannot tell past a page that is stale or not composed.
int FindFirstStyleUse(const HLOCAL* styles, StyleUse* use);
// Whether a text frame's text uses a listed style (any other frame: no).
bool FrameTextUsesStyles(HLOCAL frame, const HLOCAL* styles);
// The text frames of the shown page whose text uses a listed style (those
// placed on it, those anchored on it, the page layout's shown on it) laid
// out again and their rectangles drawn again; true when one was. A layout
// that fails ends the walk.
bool ReformatFramesUsingStyles(const HLOCAL* styles);
