// The document's DDE links as the files hold them: a frame's three names
// and the text marks "<:eapplication,topic,item>". The conversations are
// the link code's; here the names are entered in and taken from the
// engine's link table.
#pragma once

#include <string>

#include "platform/types.h"

struct DdeLinkNames {
  std::string application, topic, item;
};

// A new entry of kind (1 frame picture, 2 text) and owner; its id, 0 when
// the table cannot grow.
WORD AddLinkWithNames(WORD kind, WORD owner, const DdeLinkNames& names);
// The names of link id; false for an unknown id.
bool GetLinkNames(WORD id, DdeLinkNames* names);
// The contents of a text mark: the names joined by commas; the first two
// commas part them, so an item may hold commas.
DdeLinkNames SplitLinkMark(const std::string& contents);
std::string JoinLinkMark(const DdeLinkNames& names);
// Drops the picture link of frame, when there is one.
void RemoveFrameLink(HLOCAL frame);
