# Writes the logo face VLMLOGO.BDF to DIR: the letters of the start-up logo
# ("#$%") and the swoosh under them in two halves ("!" and "\""), 16 pixels
# high, standing on the baseline (character set 38). Every glyph is a
# column of rows of 16 pixels, the left pixel the top bit.
#   cmake -DDIR=<directory> -P vlmlogo.cmake
if(NOT DIR)
  message(FATAL_ERROR "vlmlogo.cmake: DIR not given")
endif()

# code width rows...
set(vlm_glyphs
  # The swoosh: its left half rising to the right, its right half on.
  "33 16 0000 0000 0000 0000 0000 0000 C000 F800 7F80 3FFF 0FFF 00FF 0000 0000 0000 0000"
  "34 16 0000 0003 000F 003E 00FC 03F8 0FF0 3FE0 FFC0 FF80 FE00 F000 0000 0000 0000 0000"
  # V, L and M.
  "35 16 E00E E00E 701C 701C 3838 3838 1C70 1C70 0EE0 0EE0 07C0 07C0 0380 0380 0000 0000"
  "36 16 E000 E000 E000 E000 E000 E000 E000 E000 E000 E000 E000 FFE0 FFE0 FFE0 0000 0000"
  "37 16 E00E F01E F83E FC7E EEEE E7CE E38E E10E E00E E00E E00E E00E E00E E00E 0000 0000")

set(glyphs "STARTCHAR space\nENCODING 32\nSWIDTH 250 0\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n")
set(count 1)
foreach(row IN LISTS vlm_glyphs)
  string(REPLACE " " ";" g "${row}")
  list(POP_FRONT g code width)
  list(LENGTH g height)
  string(REPLACE ";" "\n" bitmap "${g}")
  math(EXPR swidth "${width} * 1000 / 16")
  string(APPEND glyphs "STARTCHAR c${code}\nENCODING ${code}\nSWIDTH ${swidth} 0\nDWIDTH ${width} 0\n"
                       "BBX ${width} ${height} 0 0\nBITMAP\n${bitmap}\nENDCHAR\n")
  math(EXPR count "${count} + 1")
endforeach()

set(head "STARTFONT 2.1
FONT -vlm-VLMLOGO-Medium-R-Normal--16-160-75-75-P-160-ISO8859-1
SIZE 16 75 75
FONTBOUNDINGBOX 16 16 0 0
STARTPROPERTIES 9
FAMILY_NAME \"VLMLOGO\"
WEIGHT_NAME \"Medium\"
PIXEL_SIZE 16
FONT_ASCENT 16
FONT_DESCENT 0
DEFAULT_CHAR 32
SPACING \"P\"
WINDOWS_CHARSET 38
WINDOWS_PITCH_FAMILY 2
ENDPROPERTIES
CHARS ${count}
")
# Written beside and renamed, so that no reader sees half a face.
set(out "${DIR}/VLMLOGO.BDF")
file(WRITE "${out}.part" "${head}${glyphs}ENDFONT\n")
file(RENAME "${out}.part" "${out}")
