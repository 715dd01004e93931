/*
 * Replaces a widget's drag handling so that it accepts lists of local files and nothing else. The
 * first motion of a drag makes Look request the dragged list, and its arrival in OnDataReceived
 * settles the verdict, which Answer reports to the drag source. A drop requests the list a second
 * time, and dropping_ tells that delivery from the first. looked_at_, verdict_ and dropping_
 * together describe one drag and are reset when another begins.
 */
#include "shell/gtk3/drop_target.h"

#include <utility>

namespace ostrel {

namespace {

// The local paths of the dropped list, up to the first entry that is not a local file.
std::vector<std::string> LocalPaths(GtkSelectionData* data, bool* allLocal) {
  std::vector<std::string> paths;
  char** uris = gtk_selection_data_get_uris(data);
  *allLocal = uris && uris[0];
  // If the second of three entries has no local path, the result is the first path alone and
  // *allLocal is false. A missing or empty list gives no paths and false as well.
  for (char** uri = uris; uri && *uri; ++uri) {
    GFile* file = g_file_new_for_uri(*uri);
    char* path = g_file_get_path(file);
    g_object_unref(file);
    if (!path) {
      *allLocal = false;
      break;
    }
    paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

FileDropTarget::FileDropTarget(GtkWidget* widget, Drop drop, Hover hover)
    : widget_(widget), drop_(std::move(drop)), hover_(std::move(hover)) {
  // The widget's own target (a web view inserts dropped text and links into the page) goes;
  // the signal handlers below stop its class handlers, so only ours decide.
  gtk_drag_dest_unset(widget_);
  // With no default flags GTK neither answers motions nor finishes drops by itself, so the
  // handlers below must do both for each drag.
  gtk_drag_dest_set(widget_, static_cast<GtkDestDefaults>(0), nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(widget_);
  handlers_ = {
      g_signal_connect(widget_, "drag-motion", G_CALLBACK(OnMotion), this),
      g_signal_connect(widget_, "drag-leave", G_CALLBACK(OnLeave), this),
      g_signal_connect(widget_, "drag-drop", G_CALLBACK(OnDrop), this),
      g_signal_connect(widget_, "drag-data-received", G_CALLBACK(OnDataReceived), this),
  };
}

FileDropTarget::~FileDropTarget() {
  for (gulong handler : handlers_)
    g_signal_handler_disconnect(widget_, handler);
  if (looked_at_)
    g_object_unref(looked_at_);
}

bool FileDropTarget::Look(GdkDragContext* context, guint time) {
  const GdkAtom target = gtk_drag_dest_find_target(widget_, context, nullptr);
  // The source must offer a list of URIs and allow copying; a drag that only permits a move is
  // turned away here.
  if (target == GDK_NONE || !(gdk_drag_context_get_actions(context) & GDK_ACTION_COPY))
    return false;
  if (context != looked_at_) {
    if (looked_at_)
      g_object_unref(looked_at_);
    // Held, so that a later drag cannot get the same address and be taken for this one.
    looked_at_ = GDK_DRAG_CONTEXT(g_object_ref(context));
    // Set before the request, because OnDataReceived reads this state when the list arrives.
    // Further motions of the same drag find the context known and do not ask again.
    verdict_ = Verdict::Asked;
    dropping_ = false;
    gtk_drag_get_data(widget_, context, target, time);
  }
  return true;
}

void FileDropTarget::Answer(GdkDragContext* context, guint time) {
  // While the list is on its way, the answer comes when it arrives.
  if (verdict_ == Verdict::Asked)
    return;
  // An action of 0 tells the source that a drop here would be refused.
  gdk_drag_status(context, verdict_ == Verdict::Files ? GDK_ACTION_COPY : GdkDragAction(0), time);
  SetHover(verdict_ == Verdict::Files);
}

void FileDropTarget::SetHover(bool hovering) {
  if (hovering == hovering_)
    return;
  hovering_ = hovering;
  hover_(hovering);
}

gboolean FileDropTarget::OnMotion(GtkWidget* widget, GdkDragContext* context, int, int, guint time,
                                  gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  g_signal_stop_emission_by_name(widget, "drag-motion");
  if (target->Look(context, time)) {
    target->Answer(context, time);
  } else {
    gdk_drag_status(context, GdkDragAction(0), time);
  }
  // TRUE even for a refusal: it means that this handler has given the status, and the status
  // carries the refusal.
  return TRUE;
}

void FileDropTarget::OnLeave(GtkWidget* widget, GdkDragContext*, guint, gpointer self) {
  // The verdict stays: a drop on the widget comes right after its leave.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  static_cast<FileDropTarget*>(self)->SetHover(false);
}

gboolean FileDropTarget::OnDrop(GtkWidget* widget, GdkDragContext* context, int, int, guint time,
                                gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  g_signal_stop_emission_by_name(widget, "drag-drop");
  // A drop that comes before the first list has arrived still has the verdict Asked and is refused
  // too.
  if (context != target->looked_at_ || target->verdict_ != Verdict::Files) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  target->dropping_ = true;
  // The paths seen while hovering were not kept, so the list is requested again and OnDataReceived
  // completes the drop.
  gtk_drag_get_data(widget, context, gtk_drag_dest_find_target(widget, context, nullptr), time);
  return TRUE;
}

void FileDropTarget::OnDataReceived(GtkWidget* widget, GdkDragContext* context, int, int,
                                    GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  // A late list from an earlier drag must not settle the verdict of the current one.
  if (context != target->looked_at_)
    return;
  bool allLocal = false;
  std::vector<std::string> paths = LocalPaths(data, &allLocal);
  if (!target->dropping_) {
    target->verdict_ = allLocal ? Verdict::Files : Verdict::Refused;
    target->Answer(context, time);
    return;
  }
  target->dropping_ = false;
  // The drag is finished before drop_ runs, so slow work there does not hold up the source. The
  // second FALSE tells the source not to delete its files, as this was a copy.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty())
    target->drop_(std::move(paths));
}

}  // namespace ostrel
