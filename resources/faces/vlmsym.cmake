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
  # The twelve line styles (: to E), each a stretch of its strokes and
  # gaps, for the line-style lists.
  "58 32 00000000 00000000 00000000 00000000 FFFFFFFF 00000000 00000000 00000000 00000000"
  "59 32 00000000 00000000 00000000 FFFFFFFF FFFFFFFF 00000000 00000000 00000000 00000000"
  "60 32 00000000 00000000 00000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 00000000 00000000"
  "61 32 00000000 00000000 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 00000000 00000000 00000000"
  "62 32 00000000 00000000 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 00000000 00000000"
  "63 32 00000000 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 00000000 00000000"
  "64 32 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 00000000"
  "65 32 00000000 00000000 00000000 FFFFFFFF 00000000 FFFFFFFF 00000000 00000000 00000000"
  "66 32 00000000 00000000 FFFFFFFF FFFFFFFF 00000000 FFFFFFFF FFFFFFFF 00000000 00000000"
  "67 32 00000000 FFFFFFFF 00000000 FFFFFFFF FFFFFFFF 00000000 FFFFFFFF 00000000 00000000"
  "68 32 00000000 00000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 FFFFFFFF 00000000 00000000"
  "69 32 00000000 00000000 FFFFFFFF 00000000 FFFFFFFF FFFFFFFF FFFFFFFF 00000000 00000000"
  # The bullets a style's notation may show (F, G, H, J to P).
  "70 9 0000 1C00 3E00 7F00 7F00 7F00 3E00 1C00 0000"
  "71 9 0000 1C00 2200 4100 4100 4100 2200 1C00 0000"
  "72 9 0000 0000 7F00 7F00 7F00 7F00 7F00 0000 0000"
  "74 9 0000 0000 7F00 4100 4100 4100 7F00 0000 0000"
  "75 9 0800 1C00 3E00 7F00 FF80 7F00 3E00 1C00 0800"
  "76 9 0800 1400 2200 4100 8080 4100 2200 1400 0800"
  "77 10 4000 7000 7C00 7F00 7FC0 7F00 7C00 7000 4000"
  "78 9 0000 0080 0180 8300 C600 6C00 3800 1000 0000"
  "79 9 0800 4900 2A00 1C00 FF80 1C00 2A00 4900 0800"
  "80 9 0000 0000 0000 0000 7F00 0000 0000 0000 0000"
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
  # A frame's opacity, opaque (p) and transparent (q), and its wrap:
  # text around it (r), through it (s), above and below it only (t).
  "112 16 FFFF 8001 BFFD BFFD BFFD BFFD BFFD 8001 FFFF"
  "113 16 FFFF 8001 B6D9 8001 B6D9 8001 B6D9 8001 FFFF"
  "114 16 FFFF 0000 F7EF 0810 F42F 0810 F7EF 0000 FFFF"
  "115 16 FFFF 0000 F7EF 0810 FFFF 0810 F7EF 0000 FFFF"
  "116 16 FFFF 0000 0FF0 0810 0810 0810 0FF0 0000 FFFF"
  # The note pointer, below the mark (z) and above it ({).
  "122 21 800000 E00000 F80000 FE0000 FFFFF8 800008 800008 800008 FFFFF8"
  "123 21 FFFFF8 800008 800008 800008 FFFFF8 0003F8 0000F8 000038 000008"
  # The number forms of a notation: the number alone, with a point,
  # a dash and a colon (143..146).
  "143 8 20 60 20 20 20 20 20 70 00"
  "144 9 2000 6000 2000 2000 2000 2000 2000 7300 0300"
  "145 12 2000 6000 2000 2000 23C0 2000 2000 7000 0000"
  "146 9 2000 6000 2300 2300 2000 2000 2300 7300 0000"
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
