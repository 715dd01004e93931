#pragma once

// WebKitGTK 6.0, in the words the shared web view (shell/common/) uses.
#include <webkit/webkit.h>

namespace ostrel::webkit_api {

// What a script message handler receives.
using ScriptMessage = JSCValue*;

inline JSCValue* MessageValue(ScriptMessage message) {
  return message;
}

inline void RegisterMessageHandler(WebKitUserContentManager* content, const char* name,
                                   const char* world) {
  webkit_user_content_manager_register_script_message_handler(content, name, world);
}

inline void UnregisterMessageHandler(WebKitUserContentManager* content, const char* name,
                                     const char* world) {
  webkit_user_content_manager_unregister_script_message_handler(content, name, world);
}

}  // namespace ostrel::webkit_api
