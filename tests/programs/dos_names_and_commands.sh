#!/usr/bin/env bash
# DOS's names and its commands as DOS had them: a program's names cut to 8.3 and refused
# when they hold a character DOS forbids; the host's files whose names are no DOS names not
# seen; wildcards matched as DOS matched them (a "*" fills the rest of its part); COPY
# joining files with "+"; DEL, TYPE and REN refusing more names than they take; ">x" alone;
# VER. Every case runs over the same files, made at test time in the working directory:
#
#   BACKGROU.PIC "pic"      background.picture "long"   (a host name that is no DOS name)
#   odd name.txt, a.b.c     (no DOS names either)
#   work/a.txt "alpha"  work/ab.txt "ab"  work/axyzb.txt "axyzb"  work/b.txt "beta"
#   work/temp.dat  work/tempx.dat  work/temp1x.dat  work/other.dat
#
# A table of program cases (see tests/run-program-case), one call of `row` each:
#   row NAME KEYS [PATH=TEXT | !PATH ...] <<'END'   a file the run must leave (TEXT: a
#   lesson lines                                     printf format), or one it must not
#   --- screen
#   the expected screen (trailing blank rows left out)
#   END
#   tests/programs/dos_names_and_commands.sh QZ QZPACK     run the cases
#   tests/programs/dos_names_and_commands.sh --write DIR   only write the case folders
set -euo pipefail
# shellcheck source=../case-table.sh
source "$(dirname "$(realpath "$0")")/../case-table.sh"
table_begin "$@"

row() {
  local name=$1 keys=$2 dir=$work/$1
  shift 2
  mkdir -p "$dir"
  printf '%s' "$keys" > "$dir/keys"
  cat > "$dir/setup" <<'SETUP'
mkdir -p work
printf 'pic' > BACKGROU.PIC
printf 'long' > background.picture
printf 'odd' > 'odd name.txt'
printf 'dots' > a.b.c
printf 'alpha\r\n' > work/a.txt
printf 'ab\r\n' > work/ab.txt
printf 'axyzb\r\n' > work/axyzb.txt
printf 'beta\r\n' > work/b.txt
for f in temp tempx temp1x other; do printf '%s' "$f" > "work/$f.dat"; done
SETUP
  : > "$dir/absent-files"
  expected_files "$dir" "$@"
  run_row "$name" "$dir"
}

# --- 8.3 names ---------------------------------------------------------------------------

row names_cut_to_8_3 '' 'verylong.tex=data' '!verylongname.text' <<'END'
R: a long name is cut to 8.3 before it is looked for or made: background.pic is BACKGROU.PIC
T:[#(fiz("background.pic"))] [#(fiz("BACKGROUND.PICTURE"))] [#(fiz("backgrou.pic"))]
FJ:v$,"background.pic"
T:loaded [#(fiz("background.picture"))]
FX:verylongname.text
FO:0,"data"
FX:
T:[#(fiz("verylong.tex"))]
--- screen
[3] [3] [3]
loaded [3]
[4]
END

row names_forbidden 'xxxx' '!*.dat' '!q?.dat' '!"quoted.dat"' '!a|b' <<'END'
R: a name with a character DOS forbids is refused: F:x says "open error"
FX:*.dat
FX:q?.dat
FX:"quoted.dat"
FX:a|b
T:[#(fiz("*.dat"))] [#(fiz("a|b"))]
--- screen

open error  in following line:
FX:*.dat
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:q?.dat
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:"quoted.dat"
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:a|b
Press Ctrl-C to stop program,
or press any other key to go on.
[-1] [-1]
END

row names_not_dos_unseen '' <<'END'
R: host files whose names are no DOS names are not seen: not listed, not found
T:[#(fiz("a.b.c"))] [#(fiz("odd name.txt"))] [#(fiz("background.picture"))]
VX:"dir /w"
--- screen
[-1] [-1] [3]
 Volume in drive C has no label
 Directory of C:\

BACKGROU PIC    LESSON   QZX
PRINTER  TXT    [WORK]
        4 file(s)        173 bytes
                  2147450880 bytes free
END

row names_forbidden_more 'xxxx' '!a+b' '!a[1]' '!a;b' '!a=b' <<'END'
R: more characters DOS forbids: F:x says "open error", F:j "file error"
FX:a+b
FX:a[1]
FX:a;b
FJ:v$,"a=b"
T:[#(fiz("a+b"))]
--- screen

open error  in following line:
FX:a+b
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:a[1]
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:a;b
Press Ctrl-C to stop program,
or press any other key to go on.

file error  in following line:
FJ:v$,"a=b"
Press Ctrl-C to stop program,
or press any other key to go on.
[-1]
END

# --- wildcards ---------------------------------------------------------------------------

row wildcards_dir '' <<'END'
R: DIR matches as DOS matched: "*" fills the rest of its part, "?" one character or none
VX:"dir work\a*b.txt /w"
VX:"dir work\?.txt /w"
--- screen
 Volume in drive C has no label
 Directory of C:\WORK

A        TXT    AB       TXT
AXYZB    TXT
        3 file(s)         18 bytes
                  2147450880 bytes free
 Volume in drive C has no label
 Directory of C:\WORK

A        TXT    B        TXT
        2 file(s)         13 bytes
                  2147450880 bytes free
END

row wildcards_del '' 'work/other.dat=other' 'work/b.txt=beta\r\n' \
  '!work/temp.dat' '!work/tempx.dat' '!work/temp1x.dat' '!work/a.txt' '!work/ab.txt' '!work/axyzb.txt' <<'END'
R: DEL deletes what DOS deleted: temp*x.dat is TEMP????.DAT, so TEMP.DAT goes too, and
R: a?*.txt is A???????.TXT, so A.TXT goes with AB.TXT and AXYZB.TXT
VX:"del work\temp*x.dat"
VX:"del work\a?*.txt"
VX:"dir work /w"
--- screen
 Volume in drive C has no label
 Directory of C:\WORK

[.]             [..]
B        TXT    OTHER    DAT
        4 file(s)         11 bytes
                  2147450880 bytes free
END

row wildcards_copy_ren_type '' 'work/a.bak=alpha\r\n' 'work/ab.bak=ab\r\n' \
  'work/axyzb.bak=axyzb\r\n' 'work/a.old=alpha\r\n' 'work/ab.old=ab\r\n' 'work/axyzb.old=axyzb\r\n' \
  'work/b.txt=beta\r\n' '!work/a.txt' '!work/ab.txt' <<'END'
R: COPY and REN take the same matches; TYPE refuses a wildcard
VX:"copy work\a*.txt work\*.bak"
VX:"ren work\a*.txt *.old"
VX:"type work\b*.txt"
VX:"type work\B.TXT"
--- screen
WORK\A.TXT
WORK\AB.TXT
WORK\AXYZB.TXT
        3 file(s) copied
Invalid filename or file not found
beta
END

# --- COPY joins --------------------------------------------------------------------------

row copy_joins_with_plus '' 'work/all.cat=alpha\r\nab\r\naxyzb\r\nbeta\r\n' \
  'work/ab2.txt=alpha\r\nbeta\r\n' 'work/ab3.txt=alpha\r\nbeta\r\n' 'work/j.txt=ab\r\nbeta\r\nalpha\r\n' <<'END'
R: COPY joins files written with "+", with or without blanks, and joins every match
VX:"copy work\*.txt work\all.cat"
VX:"copy work\a.txt+work\b.txt work\ab2.txt"
VX:"copy work\a.txt + work\b.txt work\ab3.txt"
VX:"copy work\ab.txt +work\b.txt+ work\a.txt work\j.txt"
--- screen
WORK\A.TXT
WORK\AB.TXT
WORK\AXYZB.TXT
WORK\B.TXT
        1 file(s) copied
WORK\A.TXT
WORK\B.TXT
        1 file(s) copied
WORK\A.TXT
WORK\B.TXT
        1 file(s) copied
WORK\AB.TXT
WORK\B.TXT
WORK\A.TXT
        1 file(s) copied
END

row copy_destination_is_source '' 'work/a.txt=alpha\r\nbeta\r\n' 'work/ab.txt=ab\r\nbeta\r\n' \
  'work/b.txt=alpha\r\nbeta\r\nbeta\r\n' '!work/COPY0000.$$$' <<'END'
R: a destination that is also a source keeps its data: COPY A+B A and COPY A+B join B onto
R: A; where the destination is a later source DOS lost it, and says so, but it is kept here
VX:"copy work\a.txt+work\b.txt work\a.txt"
VX:"copy work\ab.txt+work\b.txt"
VX:"copy work\a.txt+work\b.txt work\b.txt"
--- screen
WORK\A.TXT
WORK\B.TXT
        1 file(s) copied
WORK\AB.TXT
WORK\B.TXT
        1 file(s) copied
Content of destination lost before copy
WORK\A.TXT
WORK\B.TXT
        1 file(s) copied
END

# --- too many names, >x, VER --------------------------------------------------------------

row too_many_parameters '' 'work/a.txt=alpha\r\n' 'work/b.txt=beta\r\n' \
  'work/ab.txt=ab\r\n' '!work/d.txt' '!work/e.txt' <<'END'
R: DEL, TYPE and REN given more names than they take say so and change nothing
VX:"del work\a.txt work\b.txt"
VX:"type work\a.txt work\b.txt"
VX:"ren work\ab.txt d.txt e.txt"
VX:"del work\a.txt,work\b.txt"
--- screen
Too many parameters - WORK\B.TXT
Too many parameters - WORK\B.TXT
Too many parameters - E.TXT
Too many parameters - WORK\B.TXT
END

row redirection_alone_and_ver '' 'empty.txt=' 'work/kept.txt=' <<'END'
R: ">x" with no command makes an empty x; ">>x" alone makes it when missing; VER
VX:">empty.txt"
VX:">> work\kept.txt"
VX:"ver"
T:[#(fiz("empty.txt"))]
--- screen

qz DOS Version 5.00

[0]
END

table_end "DOS name and command cases"
