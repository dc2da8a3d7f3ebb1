// The paragraph sort command: settings from the queue, the range from the
// selection, the question about rulers and breaks, the views told.
#include "shell/parasort.h"

#include <cstdint>

#include "engine/codes.h"
#include "engine/documenttext.h"
#include "engine/paragraphs.h"
#include "engine/streams.h"
#include "platform/user.h"
#include "services/messages.h"
#include "shell/argqueue.h"
#include "view/viewstate.h"

// Sorts whole paragraphs, those of the selection or of the entire current stream, with settings
// taken from the argument queue. SortParagraphs takes the settings first, then works out the
// range, and hands both to SortParagraphRange with AskSortAnyway as its question.
// SortCommandSettings outlives the command, so a setting that is not queued keeps its last value.
SortSettings SortCommandSettings;

void ResetSortCommandSettings() { SortCommandSettings = SortSettings{}; }

bool AskSortAnyway() {
  return ShowResMessage(App.FrameWindow, kStrSortAnyway, kMbYesNo | kMbIconQuestion, kHelpSortAnyway) == kIdYes;
}

namespace {

// The six settings, each from the queue while items wait there.
void TakeQueuedSettings() {
  WORD* values[6] = {&SortCommandSettings.keyField[0], &SortCommandSettings.keyField[1],
                     &SortCommandSettings.keyField[2], &SortCommandSettings.perRecord,
                     &SortCommandSettings.separator, &SortCommandSettings.options};
  // Pops in the order of the array and stops at the first miss: with two items queued, only
  // keyField[0] and keyField[1] change.
  for (WORD* v : values) {
    std::int16_t x = 0;
    if (!PopArgInt(&x)) break;
    *v = WORD(x);
  }
}

}  // namespace

int SortParagraphs() {
  TakeQueuedSettings();
  if (!DocumentText.CurrentStream) EditMainTextStream();
  RecordHandle first = Selection.SelectionStart.paragraph, last = Selection.SelectionEnd.paragraph;
  bool selected = first != kNoRecord && (first != last || Selection.SelectionStart.offset != Selection.SelectionEnd.offset);
  if (!selected) {
    first = *DocumentText.CurrentStream;
    last = first;
    for (RecordHandle h = NextParagraph(first); h != kNoRecord; h = NextParagraph(h)) last = h;
    // A last paragraph holding no more than its terminator stays out of the sort.
    if (last != first && ParagraphLength(last) <= 1) last = PrevParagraph(last);
  } else if (last != first && Selection.SelectionEnd.offset <= ParagraphStartOffset(last)) {
    // A selection that ends at the very start of a paragraph covers none of its text, so that
    // paragraph is left out.
    last = PrevParagraph(last);
  }
  int result = SortParagraphRange(first, last, SortCommandSettings, AskSortAnyway);
  if (result == kSortDone) {
    if (View.LayoutWindow) InvalidateRect(View.LayoutWindow, nullptr, TRUE);
  }
  return result;
}
