/*
 * Builds the addresses the page is given and turns requested addresses back into files. A request
 * passes OwnPath, which checks the raw text and then the parsed scheme, host and port, and yields
 * a decoded path. ResolvePageUri picks the folder by that path's prefix, and FileInside resolves
 * links before comparing locations, so the decision rests on where the file really lies. A failure
 * at any stage gives none.
 */
#include "loop/page_address.h"

#include <glib.h>

#include <utility>
#include <vector>

#include "platform/files/real_path.h"

namespace ostrel {

namespace {

constexpr char kHost[] = "app";
constexpr char kDesignPrefix[] = "/Design/";
constexpr char kUploadPrefix[] = "/Upload/";

std::string Root() {
  return std::string(kPageScheme) + "://" + kHost;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A "." or ".." step, which the parser would fold away before we see the path.
bool HasDotStep(const std::string& uri) {
  // The query and fragment are cut off first, so "/../" inside a query does not refuse the
  // address.
  const std::string path = uri.substr(0, uri.find_first_of("?#"));
  for (const char* step : {"/./", "/../"}) {
    if (path.find(step) != std::string::npos)
      return true;
  }
  return EndsWith(path, "/.") || EndsWith(path, "/..");
}

// The decoded path of an address of ours; none for any other address.
std::optional<std::string> OwnPath(const std::string& uri) {
  if (HasDotStep(uri))
    return std::nullopt;
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed)
    return std::nullopt;
  std::optional<std::string> path;
  const char* host = g_uri_get_host(parsed);
  if (g_strcmp0(g_uri_get_scheme(parsed), kPageScheme) == 0 && g_strcmp0(host, kHost) == 0 &&
      !g_uri_get_userinfo(parsed) && g_uri_get_port(parsed) == -1) {
    // The path belongs to the parsed address, so it is copied before the unref frees it.
    path = g_uri_get_path(parsed);
  }
  g_uri_unref(parsed);
  return path;
}

// `relative` split at "/", each step a plain name; none for an empty, "." or ".." step.
bool PlainSteps(const std::string& relative) {
  gchar** steps = g_strsplit(relative.c_str(), "/", -1);
  // Splitting an empty text gives no steps at all, which counts as not plain; "css//a.css" fails
  // on its empty middle step.
  bool plain = steps[0] != nullptr;
  for (gchar** step = steps; *step && plain; ++step) {
    const std::string name = *step;
    plain = !name.empty() && name != "." && name != "..";
  }
  g_strfreev(steps);
  return plain;
}

// The real path of `relative` inside `folder`, when it is a regular file that stays inside.
std::optional<std::string> FileInside(const std::string& folder, const std::string& relative) {
  const std::optional<std::string> realFolder = RealFolderPath(folder);
  if (!realFolder || !PlainSteps(relative))
    return std::nullopt;
  std::optional<std::string> file = RealFilePath(*realFolder + "/" + relative);
  // The added "/" matters: without it a link from "/d/Design" to "/d/Design2/a.css" would pass as
  // inside.
  if (!file || !StartsWith(*file, *realFolder + "/"))
    return std::nullopt;
  return file;
}

std::string MimeTypeOf(const std::string& path) {
  const std::pair<const char*, const char*> types[] = {
      {".htm", "text/html"},      {".html", "text/html"},    {".css", "text/css"},
      {".js", "text/javascript"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"},     {".gif", "image/gif"},     {".bmp", "image/bmp"},
      {".woff2", "font/woff2"},   {".ico", "image/x-icon"},
  };
  gchar* lower = g_ascii_strdown(path.c_str(), -1);
  const std::string name = lower;
  g_free(lower);
  for (const auto& [extension, type] : types) {
    if (EndsWith(name, extension))
      return type;
  }
  return "application/octet-stream";
}

}  // namespace

std::string PageDocumentUri() {
  return Root() + kDesignPrefix;
}

std::string AppPathUri() {
  return Root();
}

std::string PreviewUri(const std::string& entryName) {
  // Escaping keeps a name within one step of the address: "a b" ends as "/Upload/a%20b.bmp". A
  // slash becomes "%2F", decodes to a slash again in OwnPath, and such a preview is then refused.
  char* escaped = g_uri_escape_string((entryName + ".bmp").c_str(), nullptr, FALSE);
  std::string uri = Root() + kUploadPrefix + escaped;
  g_free(escaped);
  return uri;
}

std::optional<PageResource> ResolvePageUri(const PageFolders& folders, const std::string& uri) {
  const std::optional<std::string> path = OwnPath(uri);
  if (!path)
    return std::nullopt;
  std::optional<std::string> file;
  // Tested before the prefix branch, which this path would match too, leaving an empty relative
  // name that resolves to nothing.
  if (*path == kDesignPrefix) {
    return PageResource{true, {}, "text/html"};
  } else if (StartsWith(*path, kDesignPrefix)) {
    // sizeof counts the closing zero: "/Design/" gives 9, so the relative name starts at 8.
    file = FileInside(folders.designDir, path->substr(sizeof kDesignPrefix - 1));
  } else if (StartsWith(*path, kUploadPrefix) && EndsWith(*path, ".bmp")) {
    const std::string name = path->substr(sizeof kUploadPrefix - 1);
    if (name.find('/') == std::string::npos)
      file = FileInside(folders.uploadDir, name);
    // A link among the previews may only name another preview beside it.
    const std::optional<std::string> realFolder = RealFolderPath(folders.uploadDir);
    // The last slash must sit right where the folder's path ends. For "/d/Upload" (9 characters),
    // "/d/Upload/a.bmp" has it at 9 and passes, while "/d/Upload/old/a.bmp" has it at 13 and is
    // dropped.
    if (file &&
        (!EndsWith(*file, ".bmp") || !realFolder || file->rfind('/') != realFolder->size())) {
      file.reset();
    }
  }
  if (!file)
    return std::nullopt;
  return PageResource{false, *file, MimeTypeOf(*file)};
}

}  // namespace ostrel
