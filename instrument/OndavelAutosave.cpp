// The application's autosave: the state chunk as one file in the XDG config folder, named
// "Ondavel\autosave.ondavel" (a backslash, so it lies beside the folder "Ondavel", where
// earlier runs left it). Read when the page has loaded, written by the idle pump after a
// change at most once per second of processor time, and written when the editor closes at
// quit. The plug-in build has none of it: the host keeps its state.
#ifdef ONDAVEL_APP_BUILD

#include <ctime>
#include <filesystem>
#include <system_error>

#include "instrument/Ondavel.h"
#include "instrument/OndavelFiles.h"
#include "kit/iplug/IPlugPaths.h"

namespace
{
constexpr const char* kAutoStateFolderName = "Ondavel";
constexpr const char* kAutoStateFileSuffix = "\\autosave.ondavel";
constexpr double kMsPerSecond = 1000.0;
constexpr double kAutoSaveIntervalMs = 1000.0;
} // namespace

double OndavelProcessorTimeMs() { return static_cast<double>(std::clock()) * kMsPerSecond / CLOCKS_PER_SEC; }

void Ondavel::GetAutoStatePath(WDL_String& path) const
{
  iplug::INIPath(path, kAutoStateFolderName);
  path.Append(kAutoStateFileSuffix);
}

bool Ondavel::SaveAutoState()
{
  WDL_String folder;
  iplug::INIPath(folder, kAutoStateFolderName);
  std::error_code ignored;
  std::filesystem::create_directories(folder.Get(), ignored);

  WDL_String path;
  GetAutoStatePath(path);
  iplug::IByteChunk chunk;
  // Written beside the file and renamed over it: a crash or a full disk keeps the last one.
  return SerializeState(chunk) && OndavelWriteChunkToFile(path.Get(), chunk);
}

void Ondavel::LoadAutoState()
{
  WDL_String path;
  GetAutoStatePath(path);
  iplug::IByteChunk chunk;
  if (OndavelReadChunkFromFile(path.Get(), chunk))
    UnserializeState(chunk, 0);
}

void Ondavel::AutoSaveIfDue()
{
  if (!mStateDirty)
    return;
  const double now = mProcessorTimeMs();
  if (now - mLastAutoSaveMs <= kAutoSaveIntervalMs)
    return;
  mLastAutoSaveMs = now;
  // A failed write leaves the state dirty, so a later tick tries again.
  if (SaveAutoState())
    mStateDirty = false;
}

void Ondavel::CloseWindow()
{
  if (mStateDirty && SaveAutoState())
    mStateDirty = false;
  OndavelBase::CloseWindow();
}

#endif
