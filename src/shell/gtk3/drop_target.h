#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace ostrel {

// Makes a widget take lists of local files dropped on it, as a copy, in place of its own drop
// handling. Anything else (a text, a link, a file that is not local) is looked at while it
// hovers and refused, so the pointer shows "no drop" and the drag source sees it cancelled.
class FileDropTarget {
 public:
  using Drop = std::function<void(std::vector<std::string> paths)>;
  // Told true once a list of local files hovers, false when it leaves, is refused or dropped;
  // only changes.
  using Hover = std::function<void(bool hovering)>;

  FileDropTarget(GtkWidget* widget, Drop drop, Hover hover);
  ~FileDropTarget();
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

 private:
  enum class Verdict { Asked, Files, Refused };

  // Starts looking at `context` when it is new; false when it is not a list of files at all.
  bool Look(GdkDragContext* context, guint time);
  void Answer(GdkDragContext* context, guint time);
  void SetHover(bool hovering);

  static gboolean OnMotion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                           gpointer self);
  static void OnLeave(GtkWidget* widget, GdkDragContext* context, guint time, gpointer self);
  static gboolean OnDrop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                         gpointer self);
  static void OnDataReceived(GtkWidget* widget, GdkDragContext* context, int x, int y,
                             GtkSelectionData* data, guint info, guint time, gpointer self);

  GtkWidget* widget_;
  Drop drop_;
  Hover hover_;
  bool hovering_ = false;
  GdkDragContext* looked_at_ = nullptr;  // the drag whose verdict is below, held
  Verdict verdict_ = Verdict::Refused;
  bool dropping_ = false;
  std::vector<gulong> handlers_;
};

}  // namespace ostrel
