#pragma once

// WebKitGTK 4.1, in the words the shared web view (shell/common/) uses.
#include <webkit2/webkit2.h>

namespace ostrel::webkit_api {

// What a script message handler receives.
using ScriptMessage = WebKitJavascriptResult*;

inline JSCValue* MessageValue(ScriptMessage message) {
  return webkit_javascript_result_get_js_value(message);
}

inline void RegisterMessageHandler(WebKitUserContentManager* content, const char* name,
                                   const char* world) {
  webkit_user_content_manager_register_script_message_handler_in_world(content, name, world);
}

inline void UnregisterMessageHandler(WebKitUserContentManager* content, const char* name,
                                     const char* world) {
  webkit_user_content_manager_unregister_script_message_handler_in_world(content, name, world);
}

}  // namespace ostrel::webkit_api
