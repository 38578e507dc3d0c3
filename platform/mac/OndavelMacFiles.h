// The file panels and sample-file bookmarks of the instrument. A panel runs modally and hands
// back the chosen path, or is begun for the editor's view and hands the path to a completion
// later, with the same rules; a sample chosen in the open panel leaves a bookmark in the user
// defaults, from which a later read of the same path (in this run or a later one) starts a
// scoped access when the path cannot be read directly.
#pragma once

#include <functional>

#include "kit/wdl/wdlstring.h"

enum OndavelMacFileKind
{
  kFileKindSample = 0,
  kFileKindProject = 1,
};

// The user defaults key of a file's bookmark is this prefix followed by the file's path.
constexpr const char* kOndavelBookmarkKeyPrefix = "com.TARNWICK.Ondavel.bookmark:";

// Runs a save panel (save true) or an open panel for the kind. True when the user chose a
// file: path then holds it (a project name always ends in ".ondavel"). False when cancelled;
// path is left as it was.
bool OndavelMacBrowseFile(bool save, OndavelMacFileKind kind, WDL_String& path);

// The same panel for the editor whose web view's native view is view, without waiting for it:
// onChosen runs with the path once the person has chosen a file, and never when the panel is
// cancelled or goes away unanswered (its editor closed).
void OndavelMacBeginBrowseFile(bool save, OndavelMacFileKind kind, void* view,
                               std::function<void(const char* path)> onChosen);

// Null when the path is null, empty or readable as it is, or when no stored bookmark grants
// access to it; otherwise a handle of the started access, which the caller passes to
// OndavelMacEndFileAccess once it has read the file.
void* OndavelMacBeginFileAccess(const char* path);
// Ends the access of a handle and frees it; null does nothing.
void OndavelMacEndFileAccess(void* handle);
