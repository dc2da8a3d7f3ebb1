// Atoms: 16-bit names for strings. Names are compared without regard to
// case (Windows ANSI letters included) and hold at most 255 characters.
// Integer atoms are written "#123" and stand for themselves (1..0xBFFF);
// string atoms are 0xC000..0xFFFE. 0 is "no atom".
#pragma once

#include "platform/types.h"

constexpr ATOM MAXINTATOM = 0xC000;
constexpr int kAtomNameMax = 255;
constexpr ATOM MAKEINTATOM(WORD n) { return ATOM(n); }

// Local atoms: the process's own table.
// AddAtom gives the atom the name already has and raises its count, or a
// new one with count 1; 0 for an empty or over-long name or a full table.
ATOM AddAtom(LPCSTR name);
// Lowers the count; the name goes at 0. Returns 0 on success, else atom.
ATOM DeleteAtom(ATOM atom);
ATOM FindAtom(LPCSTR name);
// Copies at most size - 1 characters and a zero; returns the number of
// characters copied, 0 for an unknown atom. Integer atoms read "#n".
UINT GetAtomName(ATOM atom, LPSTR buffer, int size);

// Global atoms: one table for all processes of the user, kept in the file
// "atoms" of the runtime directory under a file lock, so that DDE
// partners and helpers in other processes read the same names.
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
ATOM GlobalFindAtom(LPCSTR name);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);
