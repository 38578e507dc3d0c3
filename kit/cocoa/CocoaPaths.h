// Where the user's folders and the program's resources are: the XDG config folder in place
// of Application Support, the Desktop that xdg-user-dir names, and the resource folder (the
// one holding web/) beside the program in the build tree or under the install prefix.
#pragma once

#include <string>

namespace cocoa
{

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string ConfigFolder();
// What `xdg-user-dir DESKTOP` answers, else $HOME/Desktop.
std::string DesktopFolder();
// The folder of the module (program or shared library) that holds the kit when it has a
// web/ folder, else <prefix>/share/ondavel.
std::string ResourceFolder();
// The running program's short name.
std::string ProgramName();

} // namespace cocoa
