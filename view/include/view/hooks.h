// The view's hooks into the engine and the document files, installed in
// one go: the program's start-up and the view's tests both call it.
#pragma once

// The caret and the page, the selection and its painting, the navigation
// keys, paragraph numbers, the draft view's change and typing hooks, the
// frames' mouse input and pictures, the formatting device's view, the
// save's pause of a picture edited in place. After the engine's hooks,
// before the shell's.
void InstallViewHooks();
