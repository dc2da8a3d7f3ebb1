// The story edited and composed: the stream its paragraphs chain from,
// the rectangles its lines are placed in and the page description in
// force. The views change it through these (the main text's is
// UseMainTextContext, a scope of it MainTextContext).
#pragma once

#include "engine/records.h"
#include "platform/memory.h"

void EditStory(RecordHandle* stream, HLOCAL* rects, HLOCAL* description);
// A footnote's text: its stream, the footnote area, the page's
// description.
void EditFootnoteStory(RecordHandle* stream);
// A frame's text (a header or footer too): its stream, its rectangles,
// its description.
void EditFrameStory(HLOCAL frame);
// The rectangles alone: the chain whose lines are painted or found; the
// shown page's, its footnote area's.
void UseStoryRects(HLOCAL* rects);
void UsePageRects();
void UseFootnoteRects();
// What CheckTextFits found (text that fits on no page) forgotten: the
// story edited, or the view shown, is another now.
void ForgetTextWontFit();

// The story in force when the scope began, given back at its end.
struct StoryScope {
  StoryScope();
  ~StoryScope();
  StoryScope(const StoryScope&) = delete;
  StoryScope& operator=(const StoryScope&) = delete;
  RecordHandle* stream;
  HLOCAL* rects;
  HLOCAL* description;
};
// The page description in force alone: the shown page's (the stream and
// the rectangles stay).
void UsePageDescriptionInForce();
