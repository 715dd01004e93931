#pragma once

#include <string>

namespace ostrel {

// The authorization address as saving stores it: every "\" turned into "/", "http://" put in
// front unless it already begins with "http://" or "https://" (any case), and a final "/".
std::string NormalizeAuthServer(std::string address);

// The journal tail length as saving stores it: the decimal number at the start of the text
// (white space and one sign first), 10 when it is below 1, 1000 when it is above 1000.
int NormalizeLastLogRecords(const std::string& text);

}  // namespace ostrel
