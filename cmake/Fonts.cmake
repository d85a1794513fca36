# Glyph tables for the text screen (8x8, 8x14 and 8x16 cells, code page 437 order).
#
# They are generated at build time by a small host program, fontgen, from the Linux console
# fonts of the Debian package console-setup-linux: gzip-compressed PSF files whose Unicode
# tables say which glyph draws which character. The result is the static library qz_fonts
# (generated tables plus the code page 437 <-> Unicode mapping), with src/ as include directory.
#
# Fallbacks: a code that no font of a cell height draws faithfully is squeezed from the glyph
# of a taller cell, or else drawn with a look-alike character. The font lists below rely on
# this (the 8x8 cell takes 19 glyphs from the 8x14 one), so the generator does it silently.
# Configure with -DQZ_FONTGEN_VERBOSE=ON to have it list every fallback and their number, and
# run `qz_fontgen --report FONT...` from the build directory to see what each font supplies.
# A glyph left blank or drawn the same as another code is a fault and is always reported.

get_filename_component(QZ_FONTS_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

option(QZ_FONTGEN_VERBOSE "List every glyph fallback while generating the glyph tables" OFF)

set(QZ_CONSOLEFONTS_DIR "/usr/share/consolefonts" CACHE PATH
    "Directory holding the PSF console fonts of the console-setup-linux package")

# Fonts tried in order for each cell height: the first that has a faithful glyph for a code
# supplies it. fontgen itself passes over glyphs a font shares between two codes (several fonts
# draw double box lines with single ones, or the up triangle as an up arrow) and blank glyphs.
# ":skip=" lists codes whose glyphs in that file do not match its Unicode table:
#  - the 8x8 files hold unrelated bitmaps (box pieces, other letters) at most of the Greek
#    letters 0xE0..0xEE; those codes are squeezed from the 8x14 glyphs instead, as are the
#    codes no 8x8 file has at all (0x10, 0x11, 0x9E, 0xA9, 0xEC, 0xEF, 0xF0);
#  - FullGreek-VGA14 draws a copyright sign for superscript n (0xFC).
# Uni2-VGA14 comes first for 8x14 because FullGreek-VGA14 also misdraws some Latin-1 symbols.
set(QZ_FONTS_8
    "Uni2-VGA8.psf.gz:skip=E0,E2-E5,E7-EB,ED-EE"
    "FullGreek-VGA8.psf.gz:skip=E0,E2-E5,E7-EB,ED-EE")
set(QZ_FONTS_14
    "Uni2-VGA14.psf.gz"
    "FullGreek-VGA14.psf.gz:skip=FC"
    "Ethiopian-Goha14.psf.gz"               # black pointers 0x10, 0x11
    "FullGreek-TerminusBoldVGA14.psf.gz")   # 0x9E, 0xA9, 0xEC, 0xEF, 0xF0, 0xFC
set(QZ_FONTS_16
    "FullGreek-VGA16.psf.gz"
    "Lat15-VGA16.psf.gz"                    # 0x86, 0x8D, 0x8F, 0x95
    "Ethiopian-Goha16.psf.gz")              # black pointers 0x10, 0x11

set(_qz_fontgen_args)
if(QZ_FONTGEN_VERBOSE)
  list(APPEND _qz_fontgen_args --verbose)
endif()
set(_qz_font_files)
set(_qz_missing_fonts)
foreach(_qz_height 8 14 16)
  list(APPEND _qz_fontgen_args --size ${_qz_height})
  foreach(_qz_entry IN LISTS QZ_FONTS_${_qz_height})
    string(REGEX REPLACE ":skip=.*$" "" _qz_file "${_qz_entry}")
    string(REGEX MATCH ":skip=.*$" _qz_skip "${_qz_entry}")
    set(_qz_path "${QZ_CONSOLEFONTS_DIR}/${_qz_file}")
    if(NOT EXISTS "${_qz_path}")
      list(APPEND _qz_missing_fonts "${_qz_path}")
    endif()
    list(APPEND _qz_font_files "${_qz_path}")
    list(APPEND _qz_fontgen_args "${_qz_path}${_qz_skip}")
  endforeach()
endforeach()

if(_qz_missing_fonts)
  list(JOIN _qz_missing_fonts "\n  " _qz_missing_text)
  message(FATAL_ERROR
    "The console fonts used to build the text-screen glyph tables are missing:\n"
    "  ${_qz_missing_text}\n"
    "They come from the Debian package console-setup-linux; install it with\n"
    "  sudo apt-get install console-setup-linux\n"
    "(or run 'make deps'), or point QZ_CONSOLEFONTS_DIR at a directory holding these files.")
endif()

# A build for another machine (the browser build) cannot run what it compiles: it names a
# fontgen built for this one (scripts/build-web builds it) instead of building its own.
set(QZ_FONTGEN_EXECUTABLE "" CACHE FILEPATH
    "A qz_fontgen built for the build machine, for builds whose programs cannot run here")
if(QZ_FONTGEN_EXECUTABLE)
  set(_qz_fontgen "${QZ_FONTGEN_EXECUTABLE}")
else()
  find_package(ZLIB)
  if(NOT ZLIB_FOUND)
    message(FATAL_ERROR
      "zlib development files are needed to read the gzip-compressed console fonts; install the "
      "Debian package zlib1g-dev (sudo apt-get install zlib1g-dev, or run 'make deps').")
  endif()

  # Host tool that reads the fonts and writes the tables.
  add_executable(qz_fontgen
    "${QZ_FONTS_SOURCE_ROOT}/src/machine/fontgen/fontgen.cpp"
    "${QZ_FONTS_SOURCE_ROOT}/src/machine/cp437.cpp")
  target_include_directories(qz_fontgen PRIVATE "${QZ_FONTS_SOURCE_ROOT}/src")
  target_link_libraries(qz_fontgen PRIVATE ZLIB::ZLIB)
  set(_qz_fontgen qz_fontgen)
endif()

set(QZ_FONT_TABLES "${CMAKE_BINARY_DIR}/generated/font_tables.cpp")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated")
add_custom_command(
  OUTPUT "${QZ_FONT_TABLES}"
  COMMAND ${_qz_fontgen} --output "${QZ_FONT_TABLES}" ${_qz_fontgen_args}
  DEPENDS ${_qz_fontgen} ${_qz_font_files}
  COMMENT "Generating text-screen glyph tables from the console fonts"
  VERBATIM)

add_library(qz_fonts STATIC
  "${QZ_FONT_TABLES}"
  "${QZ_FONTS_SOURCE_ROOT}/src/machine/cp437.cpp")
target_include_directories(qz_fonts PUBLIC "${QZ_FONTS_SOURCE_ROOT}/src")
