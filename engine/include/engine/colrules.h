// Column rules: a vertical rule in every gap between two columns, from the
// top margin to the end of the text area, interrupted by the frames that
// text wraps around exactly as the text rectangles are.
#pragma once

#include <vector>

#include "engine/linestyles.h"
#include "platform/gdi.h"
#include "platform/memory.h"

struct RuleSegment {
  short left, top, right, bottom;
  bool operator==(const RuleSegment&) const = default;
};

struct RuleBounds {
  bool found;
  int left, top, right, bottom;  // -1: no left or top yet
};

// The rule pieces of every gap of the description (the page's, or the
// text frame's), cut around frames, for drawing (centred, as thick as the
// rule style) or for invalidating (the whole gap). False when a piece
// could not be had.
bool ColumnRulePieces(HLOCAL description, HLOCAL frame, bool invalidating, bool forBounds,
                      std::vector<RuleSegment>* pieces);
void CutRuleAroundFrame(std::vector<RuleSegment>* segments, HLOCAL frame, HLOCAL frameWhoseRulesAreCut);
// Draws the rules on hdc (logical units: page twips, y up), or with the
// invalidate flag invalidates their gaps in hwnd.
void DrawColumnRules(HDC hdc, HLOCAL description, HLOCAL frame, bool invalidate, HWND hwnd = 0);
void GetColumnRulesBounds(HLOCAL description, HLOCAL frame, RuleBounds* bounds);
