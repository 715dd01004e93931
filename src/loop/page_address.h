#pragma once

#include <optional>
#include <string>

namespace ostrel {

// The page, its files and the previews are served through a URI scheme of the program's own,
// which answers for nothing else: the page can neither read local files nor reach the network.
inline constexpr char kPageScheme[] = "ostrel";
// Allows the page only what comes through that scheme: no inline script, no eval, no network.
inline constexpr char kPageContentSecurityPolicy[] =
    "default-src ostrel:; script-src ostrel:; style-src ostrel:; img-src ostrel:;"
    " font-src ostrel:; connect-src 'none'; object-src 'none'; frame-src 'none';"
    " form-action 'none'; base-uri 'none'";

// The address the filled template is shown at; the page's relative addresses resolve to the
// Design folder from it.
std::string PageDocumentUri();
// What the template's "$app_path$" stands for.
std::string AppPathUri();
// The address of a queue entry's preview.
std::string PreviewUri(const std::string& entryName);

struct PageFolders {
  std::string designDir;
  std::string uploadDir;
};

struct PageResource {
  bool document = false;  // the filled template; else the file at `path`
  std::string path;
  std::string mimeType;
};

// What a request for `uri` is answered with: the template for the page's own address, a file
// of the Design folder, or a preview (a ".bmp" file directly in the Upload folder); none for
// anything else, for "." or ".." steps and for a link that leads out of its folder.
std::optional<PageResource> ResolvePageUri(const PageFolders& folders, const std::string& uri);

}  // namespace ostrel
