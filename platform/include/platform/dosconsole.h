// The text-mode console of the DOS programs (the installers): a screen of
// 80x25 character cells with attributes and a line-buffered keyboard.
//
// On a terminal the screen is driven with ANSI sequences. When standard
// input is not a terminal the console is plain: screen control is left out
// and lines are read as they come, so that a pipe can answer its questions.
// Text crosses the console in the OEM set (code page 850) and is UTF-8 on
// the host.
#pragma once

#include <string>
#include <string_view>

// Decides between terminal and plain mode from standard input and output;
// called on first use. VELMORA_CONSOLE=plain forces plain mode.
void DosConsoleInit();
bool DosConsoleIsTerminal();

// Scrolls the whole screen blank with the attribute (7: light grey on
// black) and puts the cursor at the top-left corner.
void DosConsoleClear(int attribute = 7);
// Row and column from 0 (top-left).
void DosConsoleSetCursor(int row, int column);
// A CGA text attribute: low nibble foreground, bits 4-6 background, 0x80
// blink; bit 3 is the bright foreground.
void DosConsoleSetAttribute(int attribute);

// Writes OEM text; '\n' is a line feed that returns to column 0.
void DosConsoleWrite(std::string_view oemText);

// Empties the keyboard buffer: keys typed ahead of a question do not
// answer it. Only a terminal has such a buffer; a pipe's lines are the
// answers themselves and are kept.
void DosConsoleFlushInput();
// Reads one line (without its line end, at most maxLength characters; the
// rest of a longer line is dropped) in the OEM set. False at the end of
// the input, where no answer will ever come. Plain mode echoes the line,
// as a terminal does.
bool DosConsoleReadLine(std::string& oemLine, std::size_t maxLength = 127);
// Empties the keyboard buffer and waits for Enter; false at the end of the
// input.
bool DosConsoleWaitEnter();
