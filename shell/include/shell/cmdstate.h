// Which commands the state of the program lets run: one query of {id,
// enabled} records, ended by id 0, answered by one function per popup of
// the menu bar. The menu and the icon bar ask the same functions.
#pragma once

#include <initializer_list>

#include "platform/types.h"

struct CommandState {
  WORD id;
  WORD enabled;  // 1 usable, cleared to 0 when not
};

using CommandStateFunction = void (*)(CommandState* query);

// Fills query from the ids, each enabled, and ends it with id 0; query
// holds ids.size() + 1 records.
void FillCommandState(CommandState* query, std::initializer_list<WORD> ids);

// Each clears enabled for the commands of its popup that cannot run now;
// an id it does not know stays as it was.
void FileCommandState(CommandState* query);
void EditCommandState(CommandState* query);
void ViewCommandState(CommandState* query);
void TextCommandState(CommandState* query);
void FormatCommandState(CommandState* query);
void FrameCommandState(CommandState* query);
void SpellCommandState(CommandState* query);
void OptionsCommandState(CommandState* query);
// The E-Mail commands: only while mail is on (their popup on the bar).
void MailCommandState(CommandState* query);

// An ordinary text frame (no header or footer) without text of its own.
bool IsEmptyTextFrame(HLOCAL frame);

// Group Frames: usable for two or more frames of the shown page that can
// make one group; checked when they are exactly one group already.
struct GroupFramesState {
  bool enabled = false;
  bool checked = false;
};
GroupFramesState GetGroupFramesState();

// Whether the popups' rules let the one command run (the icon bar's one
// record query, asked of every popup).
bool CommandStateAllows(WORD id);
