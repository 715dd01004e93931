#pragma once

#include <string>

namespace ostrel {

// The file name part of a path (after the last "/").
std::string FileNameOf(const std::string& path);

// A name folded for a search that ignores case in any alphabet ("ФОТО" finds "фото");
// bytes that are not UTF-8 are replaced first.
std::string SearchKeyOf(const std::string& name);

}  // namespace ostrel
