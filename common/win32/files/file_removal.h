// Deleting a file the user did not name: a cache file, a Startup-folder
// shortcut, an undo file, the program's own scratch and script files.
//
// A link must never take its target with it. On Windows a link is a reparse
// point; under Wine a Unix link to a file looks like a plain file, and
// deleting it by name (DeleteFileW, or a handle opened on it) deletes its
// target. So the file is opened without following links, checked through
// that handle to be the very file named (its final path is the path it was
// found at, and it is neither a reparse point nor a folder), and deleted
// through the same handle, so nothing can be put in its place between the
// check and the deletion. Anything else is passed over and reported kept.
#pragma once

#include <windows.h>

#include <string>

namespace tuvora {

enum class FileRemoval {
  Deleted,  // the file is deleted (gone as soon as no other program holds it open)
  Missing,  // there was no file at the path
  Kept,     // something is still there: a link, a folder, a file in use or read-only, refused
};

FileRemoval DeleteFoundFile(const std::wstring& path);

// Deletes the very file a handle is open on (with any access; the handle stays the caller's),
// for a file the program made itself (CREATE_NEW) and has held open since: the file the
// handle names goes, never what has been put at its path meanwhile (under Wine, which opens
// the handle's file again by that path, it is then kept). A
// read-only attribute that refuses the deletion is cleared first (the attributes become the
// archive attribute alone).
FileRemoval DeleteHeldFile(HANDLE file);

// The same for a handle that was opened with DELETE and FILE_WRITE_ATTRIBUTES access on the
// file it was checked to be (made with CREATE_NEW, or opened again and checked by SameFile):
// marked through that very handle, with no second open.
FileRemoval DeleteThroughHandle(HANDLE file);

// Marks the file a handle opened with DELETE access is on for deletion: it goes when its last
// handle closes. False when the system refuses.
bool MarkDeleted(HANDLE file);

}  // namespace tuvora
