// The hooks of every layer installed in the program's order, and the
// shell's own: what the layers below ask of the frame window, the panes,
// the dialogs and the commands.
#pragma once

// The engine's, the document files', the view's, then the shell's
// (start-up, once the frame window has its children).
void InstallProgramHooks();
// The dialog ruler and help requests, the editing routes, the frame
// commands, the backup before a save, the print job's dialogs, the panes
// that follow the caret, the style keys, the icon bar's refresh, the
// hourglass of pictures and of the layout view's pointer.
void InstallShellHooks();
