# Writes the icon face VLMSIDE.BDF to DIR: the icon bar's buttons, one
# glyph a command, 31 x 22 pixels: a framed button with the command's
# short name in block letters (3 x 5 pixels drawn twice as large), one or
# two lines (character set 38, variable pitch).
#   cmake -DDIR=<directory> -P vlmside.cmake
if(NOT DIR)
  message(FATAL_ERROR "vlmside.cmake: DIR not given")
endif()

# The block letters: five rows of three bits, the left pixel the top bit.
set(vlm_letters
  "A 2 5 7 5 5" "B 6 5 6 5 6" "C 3 4 4 4 3" "D 6 5 5 5 6" "E 7 4 6 4 7" "F 7 4 6 4 4"
  "G 3 4 5 5 3" "H 5 5 7 5 5" "I 7 2 2 2 7" "J 1 1 1 5 2" "K 5 5 6 5 5" "L 4 4 4 4 7"
  "M 5 7 7 5 5" "N 6 5 5 5 5" "O 2 5 5 5 2" "P 6 5 6 4 4" "Q 2 5 5 6 3" "R 6 5 6 5 5"
  "S 3 4 2 1 6" "T 7 2 2 2 2" "U 5 5 5 5 7" "V 5 5 5 5 2" "W 5 5 7 7 5" "X 5 5 2 5 5"
  "Y 5 5 2 2 2" "Z 7 1 2 4 7" "+ 0 2 7 2 0" "- 0 0 7 0 0" "/ 1 1 2 4 4" "2 6 1 2 4 7"
  "1 2 6 2 2 7" "x 0 5 2 5 0" "_ 0 0 0 0 7")
# Each bit doubled: the three bits of a row as six.
set(vlm_wide 0 3 12 15 48 51 60 63)

# code first-line [second-line]: the glyph codes the icon definitions
# name, and the five a toggling icon shows instead.
set(vlm_icons
  "32" "94 FUL PGE" "93 CUR VW" "88 DFT" "87 LAY" "165 OPN" "166 SAV" "91 PRT" "90 UND"
  "167 CUT" "168 CPY" "169 PST" "153 SPL" "92 ADD FRM" "183 IMP GFX" "156 IMP TXT" "163 EXP TXT"
  "164 NEW" "182 FIL MGR" "179 FND" "161 GO NXT" "160 PG BRK" "155 VAR" "157 FT NTE" "170 NTE"
  "181 FNT" "143 NRM" "144 B" "145 I" "146 U" "147 WRD U" "184 LFT" "185 RGT" "186 CTR" "187 JST"
  "148 DBL U" "149 SUP" "150 SUB" "174 PG LAY" "89 STY" "162 FRM LAY" "154 THE" "159 GRM"
  "158 ML" "151 RUL" "152 RUL X" "175 PIC" "176 PIC X" "177 MRK" "178 MRK X")

set(width 31)
set(height 22)
# The frame: a one-pixel border round the button.
math(EXPR border "(1 << 31) | 2")
math(EXPR full "0xFFFFFFFE")

# The bits of one line of block letters at a row (0..9) of their height,
# centred in the button's width.
function(vlm_letter_row text row out)
  string(LENGTH "${text}" n)
  math(EXPR span "${n} * 8 - 2")
  math(EXPR x "(${width} - ${span}) / 2")
  math(EXPR letterRow "${row} / 2")
  set(bits 0)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 c)
    foreach(def IN LISTS vlm_letters)
      string(SUBSTRING "${def}" 0 1 name)
      if(name STREQUAL c)
        string(REPLACE " " ";" rows "${def}")
        list(POP_FRONT rows)
        list(GET rows ${letterRow} pattern)
        list(GET vlm_wide ${pattern} wide)
        # Bit 31 is the button's left pixel.
        math(EXPR shift "31 - ${x} - 6")
        math(EXPR bits "${bits} | (${wide} << ${shift})")
      endif()
    endforeach()
    math(EXPR x "${x} + 8")
  endforeach()
  set(${out} ${bits} PARENT_SCOPE)
endfunction()

function(vlm_hex value out)
  math(EXPR v "${value} & 0xFFFFFFFF" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${v}" 2 -1 digits)
  string(LENGTH "${digits}" n)
  while(n LESS 8)
    string(PREPEND digits "0")
    math(EXPR n "${n} + 1")
  endwhile()
  string(TOUPPER "${digits}" digits)
  set(${out} ${digits} PARENT_SCOPE)
endfunction()

set(glyphs "")
set(count 0)
foreach(icon IN LISTS vlm_icons)
  string(REPLACE " " ";" parts "${icon}")
  list(POP_FRONT parts code)
  list(LENGTH parts lines)
  set(bitmap "")
  # One line centred; two lines one above the other.
  if(lines EQUAL 1)
    set(tops 6)
  else()
    set(tops 1 11)
  endif()
  foreach(y RANGE 0 21)
    set(bits 0)
    if(lines GREATER 0)
      if(y EQUAL 0 OR y EQUAL 21)
        set(bits ${full})
      else()
        set(bits ${border})
      endif()
      set(line 0)
      foreach(top IN LISTS tops)
        list(GET parts ${line} text)
        math(EXPR row "${y} - ${top}")
        if(row GREATER_EQUAL 0 AND row LESS 10)
          vlm_letter_row("${text}" ${row} letterBits)
          math(EXPR bits "${bits} | ${letterBits}")
        endif()
        math(EXPR line "${line} + 1")
      endforeach()
    endif()
    vlm_hex(${bits} hex)
    string(APPEND bitmap "${hex}\n")
  endforeach()
  math(EXPR swidth "${width} * 1000 / ${height}")
  string(APPEND glyphs "STARTCHAR c${code}\nENCODING ${code}\nSWIDTH ${swidth} 0\nDWIDTH ${width} 0\n"
                       "BBX ${width} ${height} 0 0\nBITMAP\n${bitmap}ENDCHAR\n")
  math(EXPR count "${count} + 1")
endforeach()

set(head "STARTFONT 2.1
FONT -vlm-VLMSIDE-Medium-R-Normal--22-220-75-75-P-310-ISO8859-1
SIZE 22 75 75
FONTBOUNDINGBOX 31 22 0 0
STARTPROPERTIES 9
FAMILY_NAME \"VLMSIDE\"
WEIGHT_NAME \"Medium\"
PIXEL_SIZE 22
FONT_ASCENT 22
FONT_DESCENT 0
DEFAULT_CHAR 32
SPACING \"P\"
WINDOWS_CHARSET 38
WINDOWS_PITCH_FAMILY 2
ENDPROPERTIES
CHARS ${count}
")
# Written beside and renamed, so that no reader sees half a face.
set(out "${DIR}/VLMSIDE.BDF")
file(WRITE "${out}.part" "${head}${glyphs}ENDFONT\n")
file(RENAME "${out}.part" "${out}")
