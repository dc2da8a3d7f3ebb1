# Writes the symbol face VLMSYM.BDF to DIR: the program's own markers of
# the rulers (tab stops with and without a leader, column bounds) and the
# page arrows of the bottom row, 9 pixels high, standing on the baseline
# (character set 38, variable pitch). Every glyph is a column of rows, the
# left pixel the top bit.
#   cmake -DDIR=<directory> -P vlmsym.cmake
if(NOT DIR)
  message(FATAL_ERROR "vlmsym.cmake: DIR not given")
endif()

# code width rows...
set(vlm_glyphs
  # The page arrows: previous (!) and next (").
  "33 6 04 0C 1C 3C 7C 3C 1C 0C 04"
  "34 6 80 C0 E0 F0 F8 F0 E0 C0 80"
  # Page Layout's orientation pictures: a portrait page ()) and a landscape
  # one (*), each with its corner folded.
  "41 6 F0 98 8C 84 84 84 84 84 FC"
  "42 8 FC 86 83 81 81 FF"
  # The dialog rulers' scroll arrows: left (+) and right (,).
  "43 6 04 0C 1C 3C 7C 3C 1C 0C 04"
  "44 6 80 C0 E0 F0 F8 F0 E0 C0 80"
  # Tabs: the stem stands on the stop's place, the foot points where the
  # text runs (left S, centre T, right U, decimal V with its point).
  "83 8 01 01 01 01 01 01 01 01 FF"
  "84 8 10 10 10 10 10 10 10 10 FF"
  "85 8 80 80 80 80 80 80 80 80 FF"
  "86 8 01 01 01 01 05 01 01 01 FF"
  # The dialog rulers' column bounds: left (b) and right (c).
  "98 6 80 C0 E0 F0 F8 F0 E0 C0 80"
  "99 6 04 0C 1C 3C 7C 3C 1C 0C 04"
  # Column bounds: left (g) and right (h), a wedge pointing into the column.
  "103 6 80 C0 E0 F0 F8 F0 E0 C0 80"
  "104 6 04 0C 1C 3C 7C 3C 1C 0C 04"
  # Tabs with a leader (139..142): a row of dots across the foot.
  "139 8 01 01 01 01 01 55 01 01 FF"
  "140 8 10 10 10 10 10 55 10 10 FF"
  "141 8 80 80 80 80 80 D5 80 80 FF"
  "142 8 01 01 01 01 05 55 01 01 FF")

set(glyphs "STARTCHAR space\nENCODING 32\nSWIDTH 444 0\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n")
set(count 1)
foreach(row IN LISTS vlm_glyphs)
  string(REPLACE " " ";" g "${row}")
  list(POP_FRONT g code width)
  list(LENGTH g height)
  string(REPLACE ";" "\n" bitmap "${g}")
  math(EXPR swidth "${width} * 1000 / 9")
  string(APPEND glyphs "STARTCHAR c${code}\nENCODING ${code}\nSWIDTH ${swidth} 0\nDWIDTH ${width} 0\n"
                       "BBX ${width} ${height} 0 0\nBITMAP\n${bitmap}\nENDCHAR\n")
  math(EXPR count "${count} + 1")
endforeach()

set(head "STARTFONT 2.1
FONT -vlm-VLMSYM-Medium-R-Normal--9-90-75-75-P-60-ISO8859-1
SIZE 9 75 75
FONTBOUNDINGBOX 8 9 0 0
STARTPROPERTIES 9
FAMILY_NAME \"VLMSYM\"
WEIGHT_NAME \"Medium\"
PIXEL_SIZE 9
FONT_ASCENT 9
FONT_DESCENT 0
DEFAULT_CHAR 32
SPACING \"P\"
WINDOWS_CHARSET 38
WINDOWS_PITCH_FAMILY 2
ENDPROPERTIES
CHARS ${count}
")
# Written beside and renamed, so that no reader sees half a face.
set(out "${DIR}/VLMSYM.BDF")
file(WRITE "${out}.part" "${head}${glyphs}ENDFONT\n")
file(RENAME "${out}.part" "${out}")
