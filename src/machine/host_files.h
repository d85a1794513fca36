// The host files that DOS names stand for. A program's name (HostPath::confined) is walked
// beneath its drive's directory (machine/beneath.h), so a link that leads out of the drive
// is a missing file, and it stands only for a regular file or a directory: a FIFO, socket
// or device placed among a drive's files is refused, and opening one never waits for a
// peer. The user's names are host paths as they are.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "machine/beneath.h"
#include "machine/dos_names.h"

namespace qz {

// A regular file or a directory: what a program's name may stand for.
bool host_kind_allowed(const struct stat& st);

// Opens a file to read or write (open's `flags`; O_CREAT creates it with mode 0644). A
// program's name opens a regular file only; a user's name anything but a directory.
// Returns the descriptor, or -1 with errno set.
int host_open_file(const HostPath& file, int flags);
// Opens a directory to read its entries; -1 with errno set.
int host_open_directory(const HostPath& directory);
// What the name stands for, links followed. A program's name that stands for anything but
// a regular file or a directory fails as a missing one.
bool host_stat(const HostPath& file, struct stat& st);
// The directory that holds the name (for the host's *at calls) and the name's last
// component; an empty descriptor with errno set when there is none (a drive's directory
// itself has no parent inside the drive).
HostFd host_open_parent(const HostPath& file, std::string& last);
// A name inside a directory.
HostPath host_child(const HostPath& directory, std::string_view name);

}  // namespace qz
