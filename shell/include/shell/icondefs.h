// The icon definitions of the icon bar: the text resource "VLMSBAR" of
// type "PIT" (a count line, then one line a definition: command, glyph and
// label string, the rest of the line a comment).
#pragma once

#include <span>
#include <vector>

#include "platform/types.h"
#include "shell/startup.h"

// The definitions (command and glyph) the text holds, at most as many as
// its count line says; the text ends at its end, a Ctrl+Z or a NUL.
std::vector<IconDefinition> ParseIconDefinitions(std::span<const BYTE> text);
// The program's own definitions; none when the resource is missing.
std::vector<IconDefinition> ReadIconDefinitions(HINSTANCE instance);
