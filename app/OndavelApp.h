// The standalone application's shell: the command line, the application's main menu, the
// messages of the application stub (SWELLAppMain), the main window's procedure and the
// window capture. The instrument runs inside the kit's app host (kit/app).
#pragma once

#include "kit/appstub/SwellApplication.h"
#include "kit/wdl/wdlstring.h"

// Set from the command line before the application starts; read once, on load.
extern WDL_String gScreenshotPath; // after "--screenshot"; non-empty means screenshot mode
extern bool gNoIO;                 // "--no-io"

// Set when screenshot mode could not write its picture: the program then exits with status 1.
extern bool gScreenshotFailed;

// Reads "--screenshot <path>" and "--no-io" from argv[1] on; everything else is ignored.
void OndavelReadCommandLine(int argc, const char* const* argv);

// The application's main menu: the application menu "Ondavel" with About, Preferences, Read
// Manual and Quit, its items tagged with their command ids.
extern const SWELL_MenuGen_Entry kOndavelMainMenu[];
extern const int kOndavelMainMenuRows;

// The About box's text: the maker's notice, then "Built on " and the build date.
const char* OndavelAboutText();

// Where Save Screenshot writes: the temporary folder ($TMPDIR, else "/tmp/"; a "/" is added
// after a folder that lacks one), "Ondavel_screenshot_", the time stamp and ".png", cut after
// kOndavelMaxTextLength characters.
void OndavelScreenshotPath(WDL_String& path, const char* timeStamp);

// Texts built for paths and messages keep at most this many characters.
constexpr int kOndavelMaxTextLength = 512;

// A PNG of the window that holds view (a window handle) written to path; 1 when written, else 0.
// The file at path is replaced whole or left as it was.
extern "C" int SaveWindowScreenshot(void* view, const char* path);
