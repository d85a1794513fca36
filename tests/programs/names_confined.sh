#!/usr/bin/env bash
# A lesson's names stay in its drives and open only files and directories. Every case runs
# with `--drive C=jail --drive D=/dev` over the same tree, made at test time:
#
#   secret.txt          in the working directory, which is outside every drive
#   victim/keep.txt     outside the drives: no case may change it
#   victim/MOD.QZX      a module outside the drives
#   jail/sub/in.txt     inside drive C
#   jail/docs           -> ../victim        a link out of the drive
#   jail/abs            -> /.../victim      an absolute link out of it
#   jail/secret.lnk     -> ../secret.txt    a link out, to a file
#   jail/outmod.QZX     -> ../victim/MOD.QZX  a link out, to a module
#   jail/inlink         -> sub              a link inside the drive
#   jail/pipe, jail/pipe.QZX                FIFOs (opening one waits for a peer)
#
# and D:zero is the host's /dev/zero, a character device. A FIFO or a device is the
# statement's own file error at once (the case runner's timeout catches a wait); a link out
# of the drive is a missing file, and nothing outside changes.
#
# A table of program cases (see tests/run-program-case), one call of `row` each:
#   row NAME KEYS [PATH=TEXT ...] <<'END'   a further file the run must leave (TEXT: a format)
#   lesson lines
#   --- screen
#   the expected screen (trailing blank rows left out)
#   END
#   tests/programs/names_confined.sh QZ QZPACK     run the cases
#   tests/programs/names_confined.sh --write DIR   only write the case folders into DIR
set -euo pipefail
# shellcheck source=../case-table.sh
source "$(dirname "$(realpath "$0")")/../case-table.sh"
table_begin "$@"

row() {
  local name=$1 keys=$2 dir=$work/$1
  shift 2
  mkdir -p "$dir/files/victim" "$dir/expected-files/victim"
  printf '%s' "$keys" > "$dir/keys"
  printf -- '--drive\nC=jail\n--drive\nD=/dev\n' > "$dir/options"
  echo jail/LESSON.QZX > "$dir/lesson-at"
  printf 'T:the module outside the drive ran\n' > "$dir/files/victim/MOD.qzx.txt"
  cat > "$dir/setup" <<'SETUP'
mkdir -p jail/sub victim/empty
printf 'keep\n' > victim/keep.txt
printf 'secret\n' > secret.txt
printf 'inside\r\n' > jail/sub/in.txt
ln -s ../victim jail/docs
ln -s "$PWD/victim" jail/abs
ln -s ../secret.txt jail/secret.lnk
ln -s sub jail/inlink
ln -s ../victim/MOD.QZX jail/outmod.QZX
mkfifo jail/pipe jail/pipe.QZX
SETUP
  printf 'keep\n' > "$dir/expected-files/victim/keep.txt"
  printf 'secret\n' > "$dir/expected-files/secret.txt"
  expected_files "$dir" "$@"
  printf '%s\n' victim/x victim/new.txt victim/made victim/k.rec victim/pic victim/gone.txt \
    victim/got.txt jail/got.txt jail/out.txt jail/s.txt > "$dir/absent-files"
  run_row "$name" "$dir"
}

# --- A FIFO or a device never makes a statement wait.

row fifo_load_variable 'xxxx' <<'END'
R: FJ: and FXJ: on a FIFO and on a device are file errors at once; fiz() finds no file
FJ:n,"pipe"
FJ:n,"D:zero"
FXJ:v,"pipe"
FXJ:v,"D:zero"
T:sizes [#(fiz("pipe"))] [#(fiz("D:zero"))]
--- screen

file error  in following line:
FJ:n,"pipe"
Press Ctrl-C to stop program,
or press any other key to go on.

file error  in following line:
FJ:n,"D:zero"
Press Ctrl-C to stop program,
or press any other key to go on.

file error  in following line:
FXJ:v,"pipe"
Press Ctrl-C to stop program,
or press any other key to go on.

file error  in following line:
FXJ:v,"D:zero"
Press Ctrl-C to stop program,
or press any other key to go on.
sizes [-1] [-1]
END

row fifo_data_file 'xxx' <<'END'
R: FX: opens no FIFO and no device as the data file
FX:pipe
FX:D:zero
FX:D:null
T:after
--- screen

open error  in following line:
FX:pipe
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:D:zero
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:D:null
Press Ctrl-C to stop program,
or press any other key to go on.
after
END

row fifo_record 'xx' <<'END'
R: K: appends to no FIFO and no device
P:kpipe
K:"record"
P:kD:zero
K:"record"
T:after
--- screen

open error  in following line:
K:"record"
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
K:"record"
Press Ctrl-C to stop program,
or press any other key to go on.
after
END

row fifo_picture 'xx' <<'END'
R: Gx: loads no picture from a FIFO or a device
Gx: pipe
Gx: D:zero
T:after
--- screen

open error  in following line:
Gx: pipe
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
Gx: D:zero
Press Ctrl-C to stop program,
or press any other key to go on.
after
END

row fifo_module 'x' <<'END'
R: U: and L: load no program from a FIFO
U:pipe
T:after U:
L:pipe
T:never shown
--- screen
pipe.QZX not found
after U:

link error  in following line:
L:pipe
Press Ctrl-C to stop program,
or press any other key to go on.
END

row fifo_commands 'x' <<'END'
R: TYPE, COPY, > and >> on a FIFO and on a device fail as DOS fails on a missing file
VX:"type pipe"
VX:"type D:zero"
VX:"copy pipe out.txt"
VX:"copy D:zero out.txt"
VX:"echo x >> pipe"
VX:"echo x > pipe"
VX:"echo x >> D:zero"
T:after
--- screen
File not found
File not found
File not found
        0 file(s) copied
File not found
        0 file(s) copied
File creation error
File creation error
File creation error
after
END

# --- A link that leads out of the drive is a missing file.

row link_out_delete 'y' <<'END'
R: DEL through a link out of the drive deletes nothing outside
VX:"del docs\*.*"
VX:"del docs\keep.txt"
VX:"del abs\keep.txt"
VX:"del secret.lnk"
T:after
--- screen
All files in directory will be deleted!
Are you sure (Y/N)?y
File not found
File not found
File not found
File not found
after
END

row link_out_write 'x' <<'END'
R: > and >> through a link out of the drive write nothing outside
VX:"echo owned > docs\x"
VX:"echo owned >> docs\keep.txt"
VX:"echo owned > abs\new.txt"
VX:"echo owned > secret.lnk"
T:after
--- screen
File creation error
File creation error
File creation error
File creation error
after
END

row link_out_type_copy 'x' <<'END'
R: TYPE and COPY read and write nothing through a link out of the drive
VX:"type docs\keep.txt"
VX:"type secret.lnk"
VX:"copy docs\keep.txt got.txt"
VX:"copy sub\in.txt docs"
VX:"copy sub\in.txt abs\new.txt"
T:after
--- screen
File not found
File not found
File not found
        0 file(s) copied
File creation error
        0 file(s) copied
File creation error
        0 file(s) copied
after
END

row link_out_directories 'x' <<'END'
R: REN, MD, RD and CD do nothing through a link out of the drive
VX:"ren docs\keep.txt gone.txt"
VX:"ren secret.lnk s.txt"
VX:"md docs\made"
VX:"rd docs\empty"
VX:"rd abs\empty"
VX:"cd docs"
VX:"cd"
T:after
--- screen
Duplicate file name or file not found
Duplicate file name or file not found
Unable to create directory
Invalid path, not directory,
or directory not empty
Invalid path, not directory,
or directory not empty
Invalid directory
C:\
after
END

row link_out_dir 'x' <<'END'
R: DIR leaves out links out of the drive and what is no file or directory
VX:"dir"
VX:"dir docs"
--- screen
 Volume in drive C has no label
 Directory of C:\

INLINK          <DIR>  03-12-94 10:15a
LESSON   QZX       100 03-12-94 10:15a
SUB             <DIR>  03-12-94 10:15a
        3 file(s)        100 bytes
                  2147450880 bytes free
 Volume in drive C has no label
 Directory of C:\

File not found
END

row link_out_files 'xxxx' <<'END'
R: F: and K: reach nothing through a link out of the drive
FX:docs\keep.txt
FX:abs\new.txt
FJ:n,"docs\keep.txt"
P:kdocs\k.rec
K:"record"
T:after
--- screen

open error  in following line:
FX:docs\keep.txt
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
FX:abs\new.txt
Press Ctrl-C to stop program,
or press any other key to go on.

file error  in following line:
FJ:n,"docs\keep.txt"
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
K:"record"
Press Ctrl-C to stop program,
or press any other key to go on.
after
END

row link_out_pictures_modules 'xxx' <<'END'
R: G: loads and saves no picture, and U: and L: load no module, through a link out
Gxs: docs\pic
Gx: secret.lnk
U:outmod
L:outmod
T:never shown
--- screen

open error  in following line:
Gxs: docs\pic
Press Ctrl-C to stop program,
or press any other key to go on.

open error  in following line:
Gx: secret.lnk
Press Ctrl-C to stop program,
or press any other key to go on.
outmod.QZX not found

link error  in following line:
L:outmod
Press Ctrl-C to stop program,
or press any other key to go on.
END

# --- A link inside the drive works, and letters --drive does not name follow C:.

row link_inside 'x' 'jail/sub/copy.txt=inside\r\n' 'jail/sub/k.rec=record\r\n' <<'END'
R: a link inside the drive is the folder it names, for commands and statements
VX:"type inlink\in.txt"
VX:"copy inlink\in.txt inlink\copy.txt"
FJ:n,"INLINK\IN.TXT"
T:[#(n(1,6))]
P:kinlink\k.rec
K:"record"
VX:"cd inlink"
VX:"cd"
--- screen
inside
        1 file(s) copied
[inside]
C:\INLINK
END

row drive_letters_follow_c 'x' <<'END'
R: a letter --drive does not name is the directory of drive C
VX:"type E:secret.txt"
VX:"type E:\sub\in.txt"
VX:"type Z:..\secret.txt"
FJ:n,"E:\..\secret.txt"
T:after
--- screen
File not found
inside
File not found

file error  in following line:
FJ:n,"E:\..\secret.txt"
Press Ctrl-C to stop program,
or press any other key to go on.
after
END

table_end "confinement cases"
