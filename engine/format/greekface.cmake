# Writes the greeking face to DIR: the program's own bitmap face for text
# too small to read, one file for each strike of 1 to 5 pixels
# (VLMGRK1.BDF .. VLMGRK5.BDF), whose every printable character is a grey
# bar about half as wide as the face is high (character set 38, modern and
# fixed pitch). A request is matched against the strike no larger than it.
#   cmake -DDIR=<directory> -P greekface.cmake
if(NOT DIR)
  message(FATAL_ERROR "greekface.cmake: DIR not given")
endif()

foreach(size RANGE 1 5)
  if(size GREATER_EQUAL 4)
    set(descent 1)
  else()
    set(descent 0)
  endif()
  math(EXPR ascent "${size} - ${descent}")
  math(EXPR width "${size} / 2")
  if(width LESS 1)
    set(width 1)
  endif()
  # The bar stands on the baseline, a pixel short of the ascent once there
  # is room, in a checker of alternate pixels so that it shows grey.
  math(EXPR rows "${ascent} - 1")
  if(rows LESS 1)
    set(rows 1)
  endif()
  set(bar "")
  foreach(row RANGE 1 ${rows})
    math(EXPR odd "${row} % 2")
    if(width EQUAL 1)
      set(bits "80")
    elseif(odd)
      set(bits "80")
    else()
      set(bits "40")
    endif()
    string(APPEND bar "${bits}\n")
  endforeach()
  math(EXPR swidth "${width} * 1000 / ${size}")

  set(glyphs "")
  set(count 0)
  foreach(code RANGE 32 255)
    if(code EQUAL 127)
      continue()
    endif()
    math(EXPR count "${count} + 1")
    if(code EQUAL 32 OR code EQUAL 160)
      # Blanks advance without ink.
      string(APPEND glyphs "STARTCHAR c${code}\nENCODING ${code}\nSWIDTH ${swidth} 0\nDWIDTH ${width} 0\n"
                           "BBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n")
    else()
      string(APPEND glyphs "STARTCHAR c${code}\nENCODING ${code}\nSWIDTH ${swidth} 0\nDWIDTH ${width} 0\n"
                           "BBX ${width} ${rows} 0 0\nBITMAP\n${bar}ENDCHAR\n")
    endif()
  endforeach()

  math(EXPR decipoints "${size} * 10")
  math(EXPR average "${width} * 10")
  math(EXPR below "0 - ${descent}")
  set(head "STARTFONT 2.1
FONT -vlm-VLMGreek-Medium-R-Normal--${size}-${decipoints}-75-75-C-${average}-ISO8859-1
SIZE ${size} 75 75
FONTBOUNDINGBOX ${width} ${size} 0 ${below}
STARTPROPERTIES 9
FAMILY_NAME \"VLMGreek\"
WEIGHT_NAME \"Medium\"
PIXEL_SIZE ${size}
FONT_ASCENT ${ascent}
FONT_DESCENT ${descent}
DEFAULT_CHAR 32
SPACING \"C\"
WINDOWS_CHARSET 38
WINDOWS_PITCH_FAMILY 49
ENDPROPERTIES
CHARS ${count}
")
  # Written beside and renamed, so that no reader sees half a face.
  set(out "${DIR}/VLMGRK${size}.BDF")
  file(WRITE "${out}.part" "${head}${glyphs}ENDFONT\n")
  file(RENAME "${out}.part" "${out}")
endforeach()
