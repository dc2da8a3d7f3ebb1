// The picture-type menu: one entry a registered picture type with a menu
// text, put in place of the menu's placeholder item, and the command that
// puts a picture of that type into the selected frame and edits it there.
#pragma once

#include "platform/menu.h"
#include "platform/types.h"

// Every registry record with a command id, in registry order, in front of
// the placeholder; then the placeholder removed. 0 when there is no
// registry (the placeholder is still removed).
int AddPictureMenuItems(HMENU menu);
// Whether the entry can act now: layout mode, exactly one frame selected
// on the shown page in the layout in force (no header or footer) that is
// an empty text frame, its text not being edited, while the entry's
// library makes empty pictures, or holds a picture of
// the entry's library, not open, that the library edits in place.
// A picture that names no library gets one from its type first.
bool PictureEntryEnabled(WORD id);
// Command 426 and up: an empty text frame becomes a new picture of the
// entry's type, and the picture is opened in place. 1 when it was opened,
// 0 when the entry cannot act on the selection.
int CmdCreatePicture(WORD id);
