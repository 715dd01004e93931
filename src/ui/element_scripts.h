#pragma once

#include <string>

namespace ostrel {

// The element operations as scripts for our script world. Each is an expression; one that
// reads yields its answer as JSON text (null when the element is missing, shared by several
// elements, or not of the kind asked about).
namespace element_script {

std::string Has(const std::string& id);
std::string SetClass(const std::string& id, const std::string& className);
std::string SetInnerHtml(const std::string& id, const std::string& html);
std::string Click(const std::string& id);
std::string Attribute(const std::string& id, const std::string& name);
std::string Value(const std::string& id);
std::string SetValue(const std::string& id, const std::string& value);
std::string InnerText(const std::string& id);
std::string SetInnerText(const std::string& id, const std::string& text);
std::string CheckState(const std::string& id);
std::string SetCheckState(const std::string& id, int state);
std::string Title();

}  // namespace element_script
}  // namespace ostrel
