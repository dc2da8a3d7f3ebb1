// Switching the story edited and composed, and giving it back.
#include "engine/story.h"

#include "engine/document.h"
#include "engine/documenttext.h"
#include "engine/paginate.h"
#include "engine/tfp.h"

// Switches the edited stream, the current rectangle list and the current page description
// together, so that all three belong to one story. The footnote and frame variants only choose
// what to pass, and StoryScope puts a saved trio back through the same call.
void EditStory(RecordHandle* stream, HLOCAL* rects, HLOCAL* description) {
  EditStream(stream);
  FlowRects.CurrentTfpList = rects;
  FlowRects.CurrentPageDescription = description;
}

void EditFootnoteStory(RecordHandle* stream) {
  EditStory(stream, &FlowRects.FootnoteTfpList, &Pagination.PageDescriptionInForce);
}

// Addresses of the frame record's own fields are passed, so changes made through them land in the
// frame.
void EditFrameStory(HLOCAL frame) {
  FrameRecord* f = Rec<FrameRecord>(frame);
  EditStory(&f->text, &f->textAreas, &f->description);
}

void UseStoryRects(HLOCAL* rects) { FlowRects.CurrentTfpList = rects; }

void UsePageRects() { UseStoryRects(&FlowRects.PageTfpList); }

void UseFootnoteRects() { UseStoryRects(&FlowRects.FootnoteTfpList); }

void ForgetTextWontFit() { Pagination.TextWontFit = false; }

StoryScope::StoryScope()
    : stream(DocumentText.CurrentStream), rects(FlowRects.CurrentTfpList), description(FlowRects.CurrentPageDescription) {}

StoryScope::~StoryScope() { EditStory(stream, rects, description); }

void UsePageDescriptionInForce() { FlowRects.CurrentPageDescription = &Pagination.PageDescriptionInForce; }
