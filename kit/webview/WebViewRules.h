// The rules the kit's web view applies to what the page does: which addresses are the
// instrument's own page, which may load inside the view and which go to the user's browser,
// how a download's suggested name is made safe and kept from overwriting a file, and how a
// text is escaped before it is shown as HTML. Plain functions, so tests and the fuzz target
// can reach them without a view.
#pragma once

#include <optional>
#include <string>

namespace iplug
{

// "file://" and the path with every byte outside [A-Za-z0-9-._~/] percent-encoded.
std::string FileURIFromPath(const std::string& path);
// The path of a "file:" address (host empty or "localhost"; query and fragment dropped);
// empty for any other address, a NUL, or a "." or ".." segment.
std::optional<std::string> PathFromFileURI(const std::string& uri);
// True when path lies in folder or below it (both absolute, compared segment by segment).
bool IsInsideFolder(const std::string& path, const std::string& folder);
// A file address inside the page's own folder.
bool IsOwnPageAddress(const std::string& uri, const std::string& webFolder);
// Addresses a page makes for itself and that stay in the view: data:, blob:, about:blank,
// about:srcdoc.
bool IsInlineAddress(const std::string& uri);
// Addresses that open in the user's browser instead of the view: http:, https:, mailto:.
bool IsBrowserAddress(const std::string& uri);

// The last path component of a suggested download name, cut at a NUL; "", "." and ".."
// become "download".
std::string ReduceDownloadName(const std::string& suggestedName);
// path itself when nothing exists there, else the first free "name (n).ext", n = 2, 3, ...
std::string FreeDownloadPath(const std::string& path);

// "&", "<", ">", '"' and "'" as character references.
std::string EscapeHTML(const std::string& text);

} // namespace iplug
